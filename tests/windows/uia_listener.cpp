// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A UI Automation client for the tests: it writes the text of each
// notification a program raises, what a screen reader speaks for it, to
// stdout, one line each, as soon as it comes.
//
//   uia_listener TITLE STOP_FILE
//
// TITLE is the start of the title of the program's main window. Once it
// listens the listener writes "uia_listener: ready" to stderr; it ends when
// the file STOP_FILE appears or the program ends.
//
// Windows hands notifications to a client's handler (IUIAutomation5). Wine 10
// does not: there AddNotificationEventHandler fails with E_NOTIMPL, and
// UiaRaiseNotificationEvent is a stub that returns S_OK and passes nothing on
// (automation events, those of UiaRaiseAutomationEvent, do reach a client,
// but a program raises no such event for an announcement). So where no
// handler can be registered, the listener watches what reaches UI Automation
// instead: the program's own calls of UiaRaiseNotificationEvent, seen as a
// debugger sees them, through a breakpoint on the function's first
// instruction in the program's process, where the display string is read
// from the call's arguments. Under Wine the lines are then exactly what the
// program handed UI Automation, which no client there would hear.

#include <fcntl.h>
#include <io.h>
#include <ole2.h>
#include <psapi.h>
#include <shellapi.h>
#include <uiautomation.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#if !defined(__x86_64__)
#error "The call watch reads the arguments from the x64 registers"
#endif

namespace {

constexpr DWORD kTrapFlag = 0x100;
constexpr BYTE kBreakpoint = 0xCC;  // int3
// Long enough for the window a test has just seen come up.
constexpr int kWindowWaitMs = 30000;
constexpr DWORD kPollMs = 50;
// No announcement comes near this; a bigger length is no string of ours.
constexpr uint32_t kMaxTextBytes = 1 << 20;

SRWLOCK outputLock = SRWLOCK_INIT;

void Note(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("uia_listener: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  va_end(arguments);
}

[[noreturn]] void Fail(const char* what, unsigned long code) {
  Note("%s (%#lx)", what, code);
  ExitProcess(1);
}

// One notification, one line of UTF-8; a line break inside it becomes a space.
void WriteLine(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  text += L'\n';
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  // Written straight to the handle, unbuffered: a test reads the file while
  // the listener runs.
  AcquireSRWLockExclusive(&outputLock);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
  ReleaseSRWLockExclusive(&outputLock);
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct WindowSearch {
  const std::wstring* titleStart;
  HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t title[256];
  const int length = GetWindowTextW(window, title, 256);
  const std::wstring& start = *search->titleStart;
  if (length >= static_cast<int>(start.size()) && std::wstring(title, start.size()) == start) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForWindow(const std::wstring& titleStart) {
  for (int waited = 0; waited < kWindowWaitMs; waited += kPollMs) {
    WindowSearch search{&titleStart, nullptr};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(kPollMs);
  }
  Fail("no window with that title", ERROR_NOT_FOUND);
}

class TNotificationHandler final : public IUIAutomationNotificationEventHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IUIAutomationNotificationEventHandler) {
      *object = static_cast<IUIAutomationNotificationEventHandler*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement*, NotificationKind,
                                                    NotificationProcessing, BSTR displayString,
                                                    BSTR) override {
    WriteLine(displayString == nullptr ? std::wstring()
                                       : std::wstring(displayString, SysStringLen(displayString)));
    return S_OK;
  }

 private:
  ~TNotificationHandler() = default;
  LONG references_ = 1;
};

// Listens through a notification handler until told to stop; false where
// UI Automation hands no notifications to a client.
bool ListenForNotifications(IUIAutomation* automation, IUIAutomationElement* window, HANDLE process,
                            const std::wstring& stopFile) {
  IUIAutomation5* automation5 = nullptr;
  HRESULT result =
      automation->QueryInterface(IID_IUIAutomation5, reinterpret_cast<void**>(&automation5));
  if (FAILED(result)) {
    Note("no IUIAutomation5 (%#lx)", static_cast<unsigned long>(result));
    return false;
  }
  auto* handler = new TNotificationHandler;
  result = automation5->AddNotificationEventHandler(window, TreeScope_Subtree, nullptr, handler);
  handler->Release();
  if (FAILED(result)) {
    Note("notification events are not delivered here (AddNotificationEventHandler: %#lx)",
         static_cast<unsigned long>(result));
    automation5->Release();
    return false;
  }
  Note("listening for notification events");
  Note("ready");
  while (!FileExists(stopFile) && WaitForSingleObject(process, kPollMs) == WAIT_TIMEOUT) {
  }
  automation5->RemoveAllEventHandlers();
  automation5->Release();
  return true;
}

// Watches another process's calls of UiaRaiseNotificationEvent as a debugger:
// an int3 on the function's first instruction; when it is hit, the display
// string is read, the instruction put back and run alone (single step), and
// the int3 put in again.
class TCallWatch {
 public:
  explicit TCallWatch(DWORD processId) : processId_(processId) {
    // The function lies at the same place in every copy of the same
    // uiautomationcore.dll: found in this process, moved to the other's.
    HMODULE own = LoadLibraryW(L"uiautomationcore.dll");
    FARPROC function = own == nullptr ? nullptr : GetProcAddress(own, "UiaRaiseNotificationEvent");
    if (function == nullptr)
      Fail("no UiaRaiseNotificationEvent in uiautomationcore.dll", GetLastError());
    offset_ = reinterpret_cast<uintptr_t>(function) - reinterpret_cast<uintptr_t>(own);
  }

  void Run(const std::wstring& stopFile) {
    if (!DebugActiveProcess(processId_)) Fail("cannot watch the program", GetLastError());
    // Should the listener be ended, the program goes on.
    DebugSetProcessKillOnExit(FALSE);
    bool stopping = false;
    for (;;) {
      DEBUG_EVENT event;
      if (!WaitForDebugEvent(&event, kPollMs)) {
        // Quiet: stop once asked, but never in the middle of a step, whose
        // trap would otherwise meet the program without a debugger.
        if (stopping && steppingThread_ == 0) break;
        if (!stopping && FileExists(stopFile)) {
          stopping = true;
          Disarm();
        }
        continue;
      }
      DWORD status = DBG_CONTINUE;
      switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
          process_ = event.u.CreateProcessInfo.hProcess;
          if (event.u.CreateProcessInfo.hFile != nullptr)
            CloseHandle(event.u.CreateProcessInfo.hFile);
          if (!stopping) Arm();
          break;
        case LOAD_DLL_DEBUG_EVENT:
          if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
          if (!stopping && address_ == 0) Arm();
          break;
        case EXCEPTION_DEBUG_EVENT:
          status = OnException(event, stopping);
          break;
        case EXIT_PROCESS_DEBUG_EVENT:
          ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
          return;
        default:
          break;
      }
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    DebugActiveProcessStop(processId_);
  }

 private:
  bool WriteCode(BYTE byte) {
    void* at = reinterpret_cast<void*>(address_);
    DWORD protection = 0;
    if (!VirtualProtectEx(process_, at, 1, PAGE_EXECUTE_READWRITE, &protection)) return false;
    SIZE_T written = 0;
    const BOOL done = WriteProcessMemory(process_, at, &byte, 1, &written);
    VirtualProtectEx(process_, at, 1, protection, &protection);
    FlushInstructionCache(process_, at, 1);
    return done && written == 1;
  }

  // The base of uiautomationcore.dll in the program; 0 while it has not loaded it.
  uintptr_t ModuleBase() const {
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process_, modules, sizeof modules, &needed, LIST_MODULES_ALL))
      return 0;
    const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 1024);
    for (DWORD i = 0; i < count; ++i) {
      wchar_t name[MAX_PATH];
      if (GetModuleBaseNameW(process_, modules[i], name, MAX_PATH) != 0 &&
          _wcsicmp(name, L"uiautomationcore.dll") == 0) {
        return reinterpret_cast<uintptr_t>(modules[i]);
      }
    }
    return 0;
  }

  // Sets the breakpoint, once the program has loaded the library (Qt built
  // with MinGW loads it on the first UI Automation request).
  void Arm() {
    const uintptr_t base = ModuleBase();
    if (base == 0) return;
    address_ = base + offset_;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, reinterpret_cast<void*>(address_), &original_, 1, &read) ||
        read != 1 || !WriteCode(kBreakpoint)) {
      Fail("cannot set a breakpoint in the program", GetLastError());
    }
    armed_ = true;
    Note("watching the calls of UiaRaiseNotificationEvent in process %lu", processId_);
    Note("ready");
  }

  void Disarm() {
    if (!armed_) return;
    armed_ = false;
    // Outside a step the int3 is in place; during one, the step ends
    // without putting it back.
    if (steppingThread_ == 0) WriteCode(original_);
  }

  DWORD OnException(const DEBUG_EVENT& event, bool stopping) {
    const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
    const auto at = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_BREAKPOINT && address_ != 0 && at == address_) {
      HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
      if (thread == nullptr || !GetThreadContext(thread, &context)) {
        Fail("cannot read the calling thread", GetLastError());
      }
      // x64: provider in rcx, kind in rdx, processing in r8, the display
      // string in r9.
      WriteLine(ReadBstr(context.R9));
      if (armed_) WriteCode(original_);
      context.Rip = address_;
      if (armed_) {
        context.EFlags |= kTrapFlag;
        steppingThread_ = event.dwThreadId;
      }
      SetThreadContext(thread, &context);
      CloseHandle(thread);
      return DBG_CONTINUE;
    }
    if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && event.dwThreadId == steppingThread_) {
      steppingThread_ = 0;
      HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      if (thread != nullptr && GetThreadContext(thread, &context)) {
        context.EFlags &= ~kTrapFlag;
        SetThreadContext(thread, &context);
      }
      if (thread != nullptr) CloseHandle(thread);
      if (armed_ && !stopping)
        WriteCode(kBreakpoint);
      else
        WriteCode(original_);
      return DBG_CONTINUE;
    }
    // The break that attaching makes in a thread of its own.
    if (record.ExceptionCode == EXCEPTION_BREAKPOINT) return DBG_CONTINUE;
    // Anything else is the program's own, for its own handlers.
    return DBG_EXCEPTION_NOT_HANDLED;
  }

  // A BSTR: its length in bytes is the 4 bytes before the characters.
  std::wstring ReadBstr(uintptr_t text) const {
    if (text == 0) return {};
    uint32_t bytes = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process_, reinterpret_cast<void*>(text - sizeof bytes), &bytes,
                           sizeof bytes, &read) ||
        bytes > kMaxTextBytes) {
      Fail("cannot read the display string", GetLastError());
    }
    std::wstring result(bytes / sizeof(wchar_t), L'\0');
    if (!result.empty() &&
        !ReadProcessMemory(process_, reinterpret_cast<void*>(text), result.data(),
                           result.size() * sizeof(wchar_t), &read)) {
      Fail("cannot read the display string", GetLastError());
    }
    return result;
  }

  DWORD processId_;
  uintptr_t offset_ = 0;
  HANDLE process_ = nullptr;
  uintptr_t address_ = 0;  // of the breakpoint; 0 until the library is found
  BYTE original_ = 0;      // the instruction byte the int3 replaces
  bool armed_ = false;
  DWORD steppingThread_ = 0;
};

}  // namespace

int main() {
  // Lines end in "\n" alone, as the tests on Linux read them.
  _setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) {
    std::fputs("usage: uia_listener TITLE STOP_FILE\n", stderr);
    return 2;
  }
  const std::wstring titleStart = arguments[1];
  const std::wstring stopFile = arguments[2];

  HWND window = WaitForWindow(titleStart);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) Fail("cannot open the program's process", GetLastError());

  HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(result)) Fail("no COM", static_cast<unsigned long>(result));
  IUIAutomation* automation = nullptr;
  result = CoCreateInstance(CLSID_CUIAutomation8, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                            reinterpret_cast<void**>(&automation));
  if (FAILED(result)) {
    result = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                              reinterpret_cast<void**>(&automation));
  }
  if (FAILED(result)) Fail("no UI Automation", static_cast<unsigned long>(result));
  // The first request for the window is what a screen reader's start looks
  // like to the program: Qt answers UI Automation, and raises its events,
  // only from then on. It is made before any watching begins, as the
  // program answers it on the thread the watch would stop.
  IUIAutomationElement* element = nullptr;
  result = automation->ElementFromHandle(window, &element);
  if (FAILED(result))
    Fail("the window has no UI Automation element", static_cast<unsigned long>(result));

  if (!ListenForNotifications(automation, element, process, stopFile)) {
    TCallWatch(processId).Run(stopFile);
  }
  std::fflush(stdout);
  // COM is left as it is: the program may be gone, and with it the other
  // end of the element.
  ExitProcess(0);
}
