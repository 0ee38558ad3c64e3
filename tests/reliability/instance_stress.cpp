// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Puts the limit of two running copies under stress with many copies of the
// test holder (tests/window/platform/instance_holder):
//
//   instance_stress together HOLDER ROUNDS COPIES
//       each round releases COPIES copies at once; exactly two are admitted
//   instance_stress restart HOLDER ROUNDS [MAX_MS]
//       kills one of two holders with SIGKILL and times the next copy's
//       admission; fails when a copy released after the kill is refused, or
//       (with MAX_MS) is admitted later than MAX_MS after the kill
//   instance_stress churn HOLDER STARTS [SEED]
//       starts and kills copies at random; never more than two are admitted
//   instance_stress connect SOCKET
//       asks the copy at SOCKET to come forward and says what happened
//
// Each run keeps its record in a fresh folder under $TMPDIR, removed at the end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Generous: a refused copy may wait up to three seconds for an answer, three
// times, and a loaded machine starts processes slowly.
constexpr auto kVerdictTimeout = std::chrono::seconds(30);

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "FAIL: %s\n", message.c_str());
  std::exit(1);
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

enum class Verdict { None, Admitted, Refused, Error };

struct Child {
  pid_t pid = -1;
  int output = -1;
  std::string pending;
  bool ready = false;
  Verdict verdict = Verdict::None;
  unsigned long number = 0;
  std::string error;
  bool killed = false;
  bool reaped = false;
  int status = 0;
  Clock::time_point verdictTime;
};

class Run {
 public:
  explicit Run(std::string holder) : holder_(std::move(holder)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnok-stress-XXXXXX";
    if (!::mkdtemp(base.data())) Fail("mkdtemp: " + std::string(std::strerror(errno)));
    base_ = base;
    folder_ = base_ + "/record";
    // A path of its own keeps this run's copies apart from any other run's.
    executable_ = base_ + "/varnok";
    barrier_ = base_ + "/start";
  }
  ~Run() {
    for (Child& child : children_) {
      if (!child.reaped) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
      }
      if (child.output >= 0) ::close(child.output);
    }
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  const std::string& Folder() const { return folder_; }

  // Holds the start file locked, so that copies started with it wait.
  void CloseBarrier() {
    barrierFd_ = ::open(barrier_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (barrierFd_ < 0 || ::flock(barrierFd_, LOCK_EX) != 0) Fail("cannot lock the start file");
  }
  void OpenBarrier() {
    ::flock(barrierFd_, LOCK_UN);
    ::close(barrierFd_);
    barrierFd_ = -1;
  }

  // The index of a new copy, waiting at the start file when barrier is set.
  size_t Start(bool barrier) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe: " + std::string(std::strerror(errno)));
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      std::vector<const char*> arguments{holder_.c_str(), folder_.c_str(), executable_.c_str()};
      if (barrier) arguments.push_back(barrier_.c_str());
      arguments.push_back(nullptr);
      ::execv(holder_.c_str(), const_cast<char* const*>(arguments.data()));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    Child child;
    child.pid = pid;
    child.output = pipeFds[0];
    children_.push_back(std::move(child));
    return children_.size() - 1;
  }

  Child& At(size_t index) { return children_[index]; }
  std::vector<Child>& Children() { return children_; }

  // Reads what the copies have said, waiting up to timeoutMs for the first word.
  void Read(int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    for (size_t i = 0; i < children_.size(); ++i) {
      if (children_[i].output >= 0) {
        fds.push_back({children_[i].output, POLLIN, 0});
        owners.push_back(i);
      }
    }
    if (fds.empty()) {
      if (timeoutMs > 0) ::usleep(useconds_t(timeoutMs) * 1000);
      return;
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0) Drain(children_[owners[i]]);
    }
  }

  // Reads until every listed copy has its verdict.
  void AwaitVerdicts(const std::vector<size_t>& indexes) {
    const auto deadline = Clock::now() + kVerdictTimeout;
    for (;;) {
      const bool all = std::all_of(indexes.begin(), indexes.end(),
                                   [&](size_t i) { return children_[i].verdict != Verdict::None; });
      if (all) return;
      if (Clock::now() > deadline) Fail("copies did not say whether they were admitted");
      Read(100);
    }
  }

  void AwaitReady(const std::vector<size_t>& indexes) {
    const auto deadline = Clock::now() + kVerdictTimeout;
    while (!std::all_of(indexes.begin(), indexes.end(),
                        [&](size_t i) { return children_[i].ready; })) {
      if (Clock::now() > deadline) Fail("copies did not start");
      Read(100);
    }
  }

  void Kill(size_t index) {
    Child& child = children_[index];
    if (child.killed || child.reaped) return;
    ::kill(child.pid, SIGKILL);
    child.killed = true;
  }

  // Waits for one copy to end and checks how: a refused copy ends with 0, the
  // others only through our SIGKILL.
  void Reap(size_t index, bool block) {
    Child& child = children_[index];
    if (child.reaped) return;
    const pid_t done = ::waitpid(child.pid, &child.status, block ? 0 : WNOHANG);
    if (done == 0) return;
    if (done < 0) Fail("waitpid: " + std::string(std::strerror(errno)));
    child.reaped = true;
    Drain(child);
    const bool killed = WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL;
    const bool clean = WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
    if (child.verdict == Verdict::Error) Fail("a copy failed: " + child.error);
    if (!(child.killed && killed) && !(clean && child.verdict == Verdict::Refused)) {
      std::ostringstream text;
      text << "copy " << child.pid << " ended unexpectedly (status 0x" << std::hex << child.status
           << ")";
      Fail(text.str());
    }
  }

  void ReapAll(bool block) {
    for (size_t i = 0; i < children_.size(); ++i) Reap(i, block);
  }

  // Copies admitted that we have not killed: each must hold a place of its own.
  int LiveAdmitted() const {
    return int(std::count_if(children_.begin(), children_.end(), [](const Child& child) {
      return child.verdict == Verdict::Admitted && !child.killed && !child.reaped;
    }));
  }

  // The processes holding a lock on a slot file, as the kernel reports them,
  // and the number of slot files.
  std::pair<int, int> SlotLocks() const {
    std::set<ino_t> slots;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
      if (entry.path().filename().string().find(".slot") == std::string::npos) continue;
      struct stat info {};
      if (::stat(entry.path().c_str(), &info) == 0) slots.insert(info.st_ino);
    }
    std::ifstream locks("/proc/locks");
    std::set<std::string> holders;
    for (std::string line; std::getline(locks, line);) {
      // "->" marks a process waiting for the lock, not holding it.
      if (line.find("->") != std::string::npos) continue;
      std::istringstream fields(line);
      std::string ordinal, kind, advisory, mode, pid, where;
      fields >> ordinal >> kind >> advisory >> mode >> pid >> where;
      if (kind != "FLOCK" || mode != "WRITE") continue;
      const size_t colon = where.rfind(':');
      if (colon == std::string::npos) continue;
      const ino_t inode = std::strtoull(where.c_str() + colon + 1, nullptr, 10);
      if (slots.count(inode)) holders.insert(pid);
    }
    return {int(holders.size()), int(slots.size())};
  }

 private:
  void Drain(Child& child) {
    if (child.output < 0) return;
    char buffer[512];
    for (;;) {
      const ssize_t length = ::read(child.output, buffer, sizeof buffer);
      if (length > 0) {
        child.pending.append(buffer, size_t(length));
        continue;
      }
      if (length < 0 && errno == EINTR) continue;
      if (length == 0) {
        ::close(child.output);
        child.output = -1;
      }
      break;
    }
    for (size_t end; (end = child.pending.find('\n')) != std::string::npos;) {
      const std::string line = child.pending.substr(0, end);
      child.pending.erase(0, end + 1);
      Hear(child, line);
    }
  }

  static void Hear(Child& child, const std::string& line) {
    if (line == "ready") {
      child.ready = true;
    } else if (line.rfind("admitted ", 0) == 0) {
      child.verdict = Verdict::Admitted;
      child.number = std::strtoul(line.c_str() + 9, nullptr, 10);
      child.verdictTime = Clock::now();
    } else if (line == "refused") {
      child.verdict = Verdict::Refused;
      child.verdictTime = Clock::now();
    } else if (line.rfind("error", 0) == 0) {
      child.verdict = Verdict::Error;
      child.error = line;
    } else if (line != "limit" && line != "activate") {
      Fail("a copy said \"" + line + "\"");
    }
  }

  std::string holder_;
  std::string base_;
  std::string folder_;
  std::string executable_;
  std::string barrier_;
  int barrierFd_ = -1;
  std::vector<Child> children_;
};

long Count(const char* text, long least) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < least) Fail(std::string("not a count: ") + text);
  return value;
}

int Together(const std::string& holder, long rounds, long copies) {
  Run run(holder);
  for (long round = 1; round <= rounds; ++round) {
    run.CloseBarrier();
    std::vector<size_t> started;
    for (long i = 0; i < copies; ++i) started.push_back(run.Start(true));
    // "ready" comes just before a copy waits for the start file; one still on
    // its way there finds the file locked all the same.
    run.AwaitReady(started);
    run.OpenBarrier();
    run.AwaitVerdicts(started);

    std::vector<size_t> admitted;
    std::set<unsigned long> numbers;
    for (size_t i : started) {
      if (run.At(i).verdict == Verdict::Admitted) {
        admitted.push_back(i);
        numbers.insert(run.At(i).number);
      }
    }
    if (admitted.size() != 2 || numbers.size() != 2) {
      Fail("round " + std::to_string(round) + ": " + std::to_string(admitted.size()) + " of " +
           std::to_string(copies) + " copies admitted, with " + std::to_string(numbers.size()) +
           " different numbers");
    }
    for (size_t i : admitted) run.Kill(i);
    for (size_t i : started) run.Reap(i, true);
  }
  std::printf("together: %ld rounds of %ld copies released at once, 2 admitted every round\n",
              rounds, copies);
  return 0;
}

struct Figures {
  std::vector<double> times;
  int refused = 0;
};

void Print(const char* what, Figures figures) {
  std::vector<double>& times = figures.times;
  if (times.empty()) {
    std::printf("restart, %s: no copy admitted, %d refused\n", what, figures.refused);
    return;
  }
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) { return times[size_t(share * double(times.size() - 1))]; };
  std::printf(
      "restart, %s: kill to admitted: median %.2f ms, 90%% %.2f ms, max %.2f ms (%zu "
      "admitted, %d refused)\n",
      what, at(0.5), at(0.9), times.back(), times.size(), figures.refused);
}

// A copy is timed from the SIGKILL of one of two holders to its "admitted".
// waiting: it was started before and waits at the start file, which is opened
// once the killed holder has ended (reaped) or right after the kill (racing);
// fresh: it is started once the killed holder has ended, so the figure
// includes the start of a process.
int Restart(const std::string& holder, long rounds, double maxMs) {
  Run run(holder);
  std::vector<size_t> holders;
  const auto topUp = [&] {
    while (holders.size() < 2) {
      const size_t i = run.Start(false);
      run.AwaitVerdicts({i});
      if (run.At(i).verdict != Verdict::Admitted) Fail("a copy was refused with a place free");
      holders.push_back(i);
    }
  };
  enum class Mode { Reaped, Fresh, Racing };
  std::map<Mode, Figures> figures;
  for (long round = 0; round < rounds; ++round) {
    for (Mode mode : {Mode::Reaped, Mode::Fresh, Mode::Racing}) {
      topUp();
      size_t next = 0;
      if (mode != Mode::Fresh) {
        run.CloseBarrier();
        next = run.Start(true);
        run.AwaitReady({next});
        // Lets the copy reach its wait at the start file.
        ::usleep(20000);
      }
      // Alternates between the older and the newer holder.
      const size_t victim = holders[size_t(round % 2)];
      holders.erase(std::find(holders.begin(), holders.end(), victim));
      const auto killed = Clock::now();
      run.Kill(victim);
      if (mode != Mode::Racing) run.Reap(victim, true);
      if (mode == Mode::Fresh) {
        next = run.Start(false);
      } else {
        run.OpenBarrier();
      }
      run.AwaitVerdicts({next});
      if (mode == Mode::Racing) run.Reap(victim, true);
      Child& child = run.At(next);
      if (child.verdict == Verdict::Admitted) {
        figures[mode].times.push_back(Milliseconds(child.verdictTime - killed));
        holders.push_back(next);
      } else {
        ++figures[mode].refused;
        run.Reap(next, true);
      }
    }
  }
  Print("waiting copy released once the holder has ended", figures[Mode::Reaped]);
  Print("copy started once the holder has ended", figures[Mode::Fresh]);
  Print("waiting copy released right after the kill", figures[Mode::Racing]);
  const Figures& checked = figures[Mode::Reaped];
  if (checked.refused > 0 || figures[Mode::Fresh].refused > 0) {
    Fail("a copy started after a holder had ended was refused");
  }
  if (maxMs > 0) {
    const double slowest = *std::max_element(checked.times.begin(), checked.times.end());
    if (slowest > maxMs) {
      Fail("a waiting copy was admitted " + std::to_string(slowest) + " ms after the kill, over " +
           std::to_string(maxMs) + " ms");
    }
  }
  return 0;
}

int Churn(const std::string& holder, long starts, unsigned seed) {
  // Enough copies at once that two are often admitted while others try.
  constexpr size_t kPool = 8;
  Run run(holder);
  std::mt19937 random(seed);
  long started = 0;
  long samples = 0;
  long samplesAtTwo = 0;
  int mostAdmitted = 0;
  int mostLocks = 0;
  long admitted = 0;
  long refused = 0;
  const auto sample = [&] {
    const int live = run.LiveAdmitted();
    const auto [locks, slotFiles] = run.SlotLocks();
    if (live > 2 || locks > 2) {
      Fail("seed " + std::to_string(seed) + ": " + std::to_string(live) + " copies admitted and " +
           std::to_string(locks) + " slot locks held at once");
    }
    if (slotFiles > 2) Fail(std::to_string(slotFiles) + " slot files");
    ++samples;
    samplesAtTwo += live == 2;
    mostAdmitted = std::max(mostAdmitted, live);
    mostLocks = std::max(mostLocks, locks);
  };
  std::vector<size_t> active;
  for (;;) {
    run.Read(0);
    for (size_t k = 0; k < active.size();) {
      const size_t i = active[k];
      run.Reap(i, false);
      if (run.At(i).reaped) {
        admitted += run.At(i).verdict == Verdict::Admitted;
        refused += run.At(i).verdict == Verdict::Refused;
        active.erase(active.begin() + long(k));
      } else {
        ++k;
      }
    }
    sample();
    std::vector<size_t> killable;
    for (size_t i : active) {
      if (!run.At(i).killed) killable.push_back(i);
    }
    if (started >= starts) {
      if (active.empty()) break;
      for (size_t i : killable) run.Kill(i);
      run.Read(5);
      continue;
    }
    const auto chance = [&](int percent) {
      return std::uniform_int_distribution(0, 99)(random) < percent;
    };
    if (killable.empty() || (active.size() < kPool && chance(60))) {
      active.push_back(run.Start(false));
      ++started;
    } else {
      // Mostly admitted copies, so that places are freed while others try;
      // sometimes a copy still starting or asking the newest forward.
      std::vector<size_t> admittedOnes;
      for (size_t i : killable) {
        if (run.At(i).verdict == Verdict::Admitted) admittedOnes.push_back(i);
      }
      const std::vector<size_t>& from =
          !admittedOnes.empty() && chance(75) ? admittedOnes : killable;
      run.Kill(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]);
    }
    run.Read(std::uniform_int_distribution(0, 20)(random));
  }
  std::printf(
      "churn: %ld random starts (seed %u), %ld admitted, %ld refused; %ld samples, most "
      "admitted at once %d, most slot locks %d, two admitted in %.0f%% of samples\n",
      started, seed, admitted, refused, samples, mostAdmitted, mostLocks,
      100.0 * double(samplesAtTwo) / double(std::max(samples, 1L)));
  if (mostAdmitted < 2) Fail("two copies were never admitted at once: the run proves nothing");
  return 0;
}

// Prints "no connection: REASON", "closed" or "answered: TEXT".
int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) Fail("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::printf("no connection: %s\n", std::strerror(errno));
    return 0;
  }
  const char request[] = "activate\n";
  ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
  pollfd readable{fd, POLLIN, 0};
  std::string reply;
  char buffer[64];
  while (::poll(&readable, 1, 2000) > 0) {
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    if (length <= 0) break;
    reply.append(buffer, size_t(length));
  }
  std::printf(reply.empty() ? "closed\n" : "answered: %s", reply.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string mode = arguments.empty() ? "" : arguments[0];
  if (mode == "together" && argc == 5) {
    return Together(argv[2], Count(argv[3], 1), Count(argv[4], 3));
  }
  if (mode == "restart" && (argc == 4 || argc == 5)) {
    return Restart(argv[2], Count(argv[3], 1), argc == 5 ? double(Count(argv[4], 1)) : 0.0);
  }
  if (mode == "churn" && (argc == 4 || argc == 5)) {
    const unsigned seed = argc == 5 ? unsigned(Count(argv[4], 0)) : std::random_device{}();
    return Churn(argv[2], Count(argv[3], 1), seed);
  }
  if (mode == "connect" && argc == 3) return Connect(argv[2]);
  std::fprintf(stderr,
               "usage: %s together HOLDER ROUNDS COPIES | restart HOLDER ROUNDS [MAX_MS] |\n"
               "       churn HOLDER STARTS [SEED] | connect SOCKET\n",
               argv[0]);
  return 2;
}
