// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts programs in turn and times each from fork to the first map of a new
// top-level window on the X server, then ends it and reads its peak resident
// memory from wait4. Programs are run interleaved, round after round, so that
// drift of the machine falls on all of them alike.
//
//   startup_launcher [--rounds N] [--warmup N] [--settle-ms MS] [--timeout-ms MS]
//                    [--log FILE] [--csv FILE] [--aim-ratio R] [--aim-mib M]
//                    --run NAME PROGRAM [ARG...] --run NAME PROGRAM [ARG...] ...
//
// The first program is compared with the second. Every run gets a private,
// empty XDG_RUNTIME_DIR (mode 0700), removed afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> startupMs;
  std::vector<double> cpuMs;
  std::vector<double> peakMiB;
};

struct Options {
  int rounds = 20;
  int warmup = 2;
  int settleMs = 500;
  int timeoutMs = 20000;
  std::string logPath = "/dev/null";
  std::string csvPath;
  double aimRatio = 0;
  double aimMiB = 0;
  std::vector<Program> programs;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "startup_launcher: %s\n", message.c_str());
  std::exit(2);
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Fail(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--run") != 0; ++i) {
    const std::string option = argv[i];
    if (option == "--rounds")
      options.rounds = std::stoi(value(i));
    else if (option == "--warmup")
      options.warmup = std::stoi(value(i));
    else if (option == "--settle-ms")
      options.settleMs = std::stoi(value(i));
    else if (option == "--timeout-ms")
      options.timeoutMs = std::stoi(value(i));
    else if (option == "--log")
      options.logPath = value(i);
    else if (option == "--csv")
      options.csvPath = value(i);
    else if (option == "--aim-ratio")
      options.aimRatio = std::stod(value(i));
    else if (option == "--aim-mib")
      options.aimMiB = std::stod(value(i));
    else
      Fail("unknown option " + option);
  }
  while (i < argc) {
    if (i + 2 >= argc) Fail("--run needs a name and a program");
    Program program;
    program.name = argv[i + 1];
    for (i += 2; i < argc && std::strcmp(argv[i], "--run") != 0; ++i)
      program.argv.push_back(argv[i]);
    options.programs.push_back(std::move(program));
  }
  if (options.programs.empty()) Fail("nothing to run: give --run NAME PROGRAM [ARG...]");
  if (options.rounds < 1) Fail("--rounds must be at least 1");
  return options;
}

class Display {
 public:
  Display() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_))
      Fail("cannot connect to the X server (DISPLAY unset?)");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int s = 0; s < screenNumber; ++s) xcb_screen_next(&screens);
    root_ = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
    if (error) Fail("cannot watch the root window");
  }
  ~Display() { xcb_disconnect(connection_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Forgets the events of earlier runs, such as their windows' destruction.
  void Drain() {
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    created_.clear();
  }

  // A window created since the last Drain() and now mapped as a child of the
  // root, i.e. as a top-level window, or 0; popups (override-redirect) are
  // not the program's window.
  xcb_window_t SawTopLevelMap() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
          const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
          if (create->parent == root_) created_.insert(create->window);
          break;
        }
        case XCB_MAP_NOTIFY: {
          const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
          if (map->event == root_ && !map->override_redirect && created_.count(map->window))
            return map->window;
          break;
        }
        default:
          break;
      }
    }
    if (xcb_connection_has_error(connection_)) Fail("lost the X server");
    return 0;
  }

  // "WIDTHxHEIGHT "TITLE"", to show that the window caught is the one meant.
  std::string Describe(xcb_window_t window) {
    std::string text = "?";
    if (xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)) {
      text = std::to_string(geometry->width) + "x" + std::to_string(geometry->height);
      std::free(geometry);
    }
    if (xcb_get_property_reply_t* name =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr)) {
      text += " \"" +
              std::string(static_cast<const char*>(xcb_get_property_value(name)),
                          static_cast<size_t>(xcb_get_property_value_length(name))) +
              "\"";
      std::free(name);
    }
    return text;
  }

  int Fd() const { return xcb_get_file_descriptor(connection_); }

 private:
  // A round trip, so that every event the server sent before now is queued.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::set<xcb_window_t> created_;
};

struct Outcome {
  double startupMs = 0;
  double cpuMs = 0;
  double peakMiB = 0;
  std::string window;
};

// The processor time all the child's threads have had so far. Unlike the
// wall time it does not grow while other work on the machine holds the
// processor; threads that have already ended are missing from it.
double CpuMs(pid_t pid) {
  double nanoseconds = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (std::FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r")) {
      unsigned long long onCpu = 0;
      if (std::fscanf(file, "%llu", &onCpu) == 1) nanoseconds += static_cast<double>(onCpu);
      std::fclose(file);
    }
  }
  return nanoseconds / 1e6;
}

// Ends the child and returns its peak resident memory in MiB. A Qt program
// leaves SIGTERM's default action in place, so it ends at once; a program
// still there after 3 s gets SIGKILL.
double EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  rusage usage{};
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) Fail(std::string("wait4: ") + std::strerror(errno));
    if (waited == 3000) kill(pid, SIGKILL);
    usleep(10000);
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

std::optional<Outcome> RunOnce(Display& display, const Options& options, const Program& program) {
  char runtimeTemplate[] = "/tmp/startup-bench-XXXXXX";
  const char* runtimeDir = mkdtemp(runtimeTemplate);  // mode 0700, as XDG_RUNTIME_DIR must be
  if (!runtimeDir) Fail(std::string("mkdtemp: ") + std::strerror(errno));

  std::vector<char*> args;
  for (const std::string& arg : program.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  display.Drain();
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    const int log = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      close(log);
    }
    close(display.Fd());
    execv(args[0], args.data());
    std::fprintf(stderr, "startup_launcher: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }

  std::optional<Outcome> outcome;
  for (;;) {
    if (const xcb_window_t window = display.SawTopLevelMap()) {
      const double shown = NowMs();
      outcome = Outcome{shown - start, CpuMs(pid), 0, display.Describe(window)};
      break;
    }
    // WNOWAIT leaves the child to EndChild, whose wait4 reads its usage.
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid) {
      std::fprintf(stderr, "startup_launcher: %s ended before showing a window (status %d)\n",
                   program.name.c_str(), ended.si_status);
      break;
    }
    if (NowMs() - start > options.timeoutMs) {
      std::fprintf(stderr, "startup_launcher: %s showed no window within %d ms\n",
                   program.name.c_str(), options.timeoutMs);
      break;
    }
    pollfd watch{display.Fd(), POLLIN, 0};
    poll(&watch, 1, 5);
  }

  if (outcome) {
    // The first paint, and whatever else follows the map, counts towards the peak.
    usleep(static_cast<useconds_t>(options.settleMs) * 1000);
    outcome->peakMiB = EndChild(pid);
  } else {
    EndChild(pid);
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir, ignored);
  return outcome;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<size_t>(position);
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

void PrintRow(const char* program, const char* measure, const std::vector<double>& values) {
  std::printf("%-10s %-22s %9.2f %9.2f %9.2f %9.2f %9.2f\n", program, measure,
              Quantile(values, 0.5), Quantile(values, 0), Quantile(values, 0.25),
              Quantile(values, 0.75), Quantile(values, 1));
}

void PrintSummary(const Options& options) {
  std::printf("\n%-10s %-22s %9s %9s %9s %9s %9s\n", "program", "measure", "median", "min", "p25",
              "p75", "max");
  for (const Program& p : options.programs) {
    PrintRow(p.name.c_str(), "start to map, ms", p.startupMs);
    PrintRow(p.name.c_str(), "CPU until map, ms", p.cpuMs);
    PrintRow(p.name.c_str(), "peak RSS, MiB", p.peakMiB);
  }
  if (options.programs.size() < 2) return;
  const Program& subject = options.programs[0];
  const Program& base = options.programs[1];
  const double ratio = Quantile(subject.startupMs, 0.5) / Quantile(base.startupMs, 0.5);
  const double cpuRatio = Quantile(subject.cpuMs, 0.5) / Quantile(base.cpuMs, 0.5);
  const double extra = Quantile(subject.peakMiB, 0.5) - Quantile(base.peakMiB, 0.5);
  std::printf("\n%s against %s, medians of %zu rounds:\n", subject.name.c_str(), base.name.c_str(),
              subject.startupMs.size());
  std::printf("  start to map  %.4f times", ratio);
  if (options.aimRatio > 0)
    std::printf("   aim <= %.2f: %s", options.aimRatio,
                ratio <= options.aimRatio ? "met" : "MISSED");
  std::printf("\n  CPU until map %.4f times", cpuRatio);
  if (options.aimRatio > 0)
    std::printf("   aim <= %.2f: %s", options.aimRatio,
                cpuRatio <= options.aimRatio ? "met" : "MISSED");
  std::printf("\n");
  std::printf("  peak RSS      %+.2f MiB", extra);
  if (options.aimMiB > 0)
    std::printf("   aim <= %.2f MiB: %s", options.aimMiB,
                extra <= options.aimMiB ? "met" : "MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  Display display;

  std::FILE* csv = nullptr;
  if (!options.csvPath.empty()) {
    csv = std::fopen(options.csvPath.c_str(), "w");
    if (!csv) Fail("cannot write " + options.csvPath);
    std::fprintf(csv, "round,program,startup_ms,cpu_ms,peak_mib\n");
  }

  // Warm-up rounds fill the page cache and the font caches; they are not counted.
  for (int round = -options.warmup; round < options.rounds; ++round) {
    for (Program& program : options.programs) {
      const std::optional<Outcome> outcome = RunOnce(display, options, program);
      if (!outcome) Fail("run of " + program.name + " failed; see the log given with --log");
      if (round == -options.warmup) {
        std::printf("%s: caught window %s\n", program.name.c_str(), outcome->window.c_str());
        std::fflush(stdout);
      }
      if (round < 0) continue;
      program.startupMs.push_back(outcome->startupMs);
      program.cpuMs.push_back(outcome->cpuMs);
      program.peakMiB.push_back(outcome->peakMiB);
      if (csv) {
        std::fprintf(csv, "%d,%s,%.3f,%.3f,%.3f\n", round, program.name.c_str(), outcome->startupMs,
                     outcome->cpuMs, outcome->peakMiB);
      }
    }
    if (round >= 0) std::fprintf(stderr, "\rround %d/%d", round + 1, options.rounds);
  }
  std::fprintf(stderr, "\n");
  std::fflush(stdout);
  if (csv) std::fclose(csv);
  PrintSummary(options);
  return 0;
}
