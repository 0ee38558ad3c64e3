// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "instancerecord_win.h"

#include <aclapi.h>
#include <bcrypt.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "usersid_win.h"

namespace varnok {
namespace {

// Long enough for a copy to finish its admission step under any load; a gate
// held longer belongs to a copy that hangs.
constexpr DWORD kGateWaitMs = 10000;
constexpr WPARAM kComeForward = 0x566E6B31;
constexpr LRESULT kComing = 0x4F4B;
constexpr wchar_t kWindowClass[] = L"VarnokInstanceRecord";

struct PlaceEntry {
  std::uint64_t number;
  std::uint64_t window;
  std::uint32_t processId;
  std::uint32_t unused;
};

[[noreturn]] void Fail(const wchar_t* what, const std::wstring& name, DWORD code) {
  throw InstanceRecordFailure{what, name, code};
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_;
};

// A mutex is the thread's own once taken, and taking it again from that
// thread succeeds: the places held in this process are known here instead,
// so that a second control in the same thread sees them taken.
std::set<std::wstring>& HeldPlaces(std::unique_lock<std::mutex>& lock) {
  static std::mutex mutex;
  static std::set<std::wstring> held;
  lock = std::unique_lock(mutex);
  return held;
}

bool HeldHere(const std::wstring& name) {
  std::unique_lock<std::mutex> lock;
  return HeldPlaces(lock).count(name) != 0;
}

void SetHeldHere(const std::wstring& name, bool held) {
  std::unique_lock<std::mutex> lock;
  auto& places = HeldPlaces(lock);
  if (held) {
    places.insert(name);
  } else {
    places.erase(name);
  }
}

std::vector<BYTE> CurrentUser() {
  std::vector<BYTE> sid = CurrentUserSid();
  if (sid.empty()) Fail(L"Cannot read this process's user", L"", GetLastError());
  return sid;
}

std::wstring CurrentUserText(const std::vector<BYTE>& user) {
  std::wstring text = SidText(user);
  if (text.empty()) Fail(L"Cannot read this process's user", L"", GetLastError());
  return text;
}

// Owner and the only one let in: this user.
PSECURITY_DESCRIPTOR UserOnly(const std::vector<BYTE>& user) {
  const std::wstring sid = CurrentUserText(user);
  PSECURITY_DESCRIPTOR security = UserOnlySecurity(sid);
  if (!security) Fail(L"Cannot make the security descriptor for", sid, GetLastError());
  return security;
}

// The file's own path, so that every spelling of one file (another case,
// "..", a link, forward slashes) counts together; the path made absolute when
// the file cannot be opened.
std::wstring CanonicalPath(const std::wstring& path) {
  std::wstring result;
  Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.Get() != INVALID_HANDLE_VALUE) {
    result.resize(MAX_PATH);
    for (;;) {
      const DWORD length = GetFinalPathNameByHandleW(
          file.Get(), result.data(), DWORD(result.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) {
        result.clear();
        break;
      }
      if (length < result.size()) {
        result.resize(length);
        break;
      }
      result.resize(length + 1);
    }
  } else {
    file.Release();
  }
  if (result.empty()) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    result.resize(length);
    const DWORD written =
        length == 0 ? 0 : GetFullPathNameW(path.c_str(), length, result.data(), nullptr);
    result.resize(written < length ? written : 0);
    if (result.empty()) result = path;
  }
  if (result.starts_with(L"\\\\?\\UNC\\")) {
    result.replace(0, 8, L"\\\\");
  } else if (result.starts_with(L"\\\\?\\")) {
    result.erase(0, 4);
  }
  std::replace(result.begin(), result.end(), L'/', L'\\');
  // The file system does not tell "A" from "a".
  std::wstring upper(result.size(), L'\0');
  if (!result.empty() &&
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, result.c_str(), int(result.size()),
                    upper.data(), int(upper.size()), nullptr, nullptr, 0) == int(result.size())) {
    result = std::move(upper);
  }
  return result;
}

// The first half of the path's SHA-256, in hexadecimal.
std::wstring PathHash(const std::wstring& path) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  const bool hashed =
      BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
      BCRYPT_SUCCESS(BCryptHashData(hash,
                                    reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(path.data())),
                                    ULONG(path.size() * sizeof(wchar_t)), 0)) &&
      BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash) BCryptDestroyHash(hash);
  if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!hashed) Fail(L"Cannot hash the path", path, ERROR_INTERNAL_ERROR);
  std::wstring text;
  for (int i = 0; i < 16; ++i) {
    text += L"0123456789abcdef"[digest[i] >> 4];
    text += L"0123456789abcdef"[digest[i] & 15];
  }
  return text;
}

UINT ComeForwardMessage() {
  static const UINT message = RegisterWindowMessageW(L"Varnok.ComeForward");
  return message;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == ComeForwardMessage() && wParam == kComeForward) {
    const auto* handler =
        reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The handler may end the record, and this window with it.
    if (handler && *handler) {
      const std::function<void()> call = *handler;
      call();
    }
    return kComing;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window: never shown, found only through the record.
HWND MakeWindow(const std::function<void()>* handler) {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  const HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
  return window;
}

}  // namespace

// Builds of another layout may run beside this one, under other names: a
// change here, or in PlaceEntry, raises kRecordLayout (see the constructor).
struct InstanceRecord::Shared {
  std::uint64_t newestWindow;  // the most recently admitted copy's
  std::uint32_t count;         // admitted copies running
  std::uint32_t unused;
  PlaceEntry places[kMostPlaces];
};

// Held for one step on the record, so that no other copy interleaves.
class InstanceRecord::Gate {
 public:
  Gate(HANDLE mutex, const std::wstring& name) : mutex_(mutex) {
    switch (WaitForSingleObject(mutex_, kGateWaitMs)) {
      case WAIT_OBJECT_0:
      // A copy that died inside its step: the step is redone from the
      // places' mutexes, which are the truth.
      case WAIT_ABANDONED:
        return;
      case WAIT_TIMEOUT:
        Fail(L"Another copy holds the lock too long", name, ERROR_TIMEOUT);
      default:
        Fail(L"Cannot lock", name, GetLastError());
    }
  }
  ~Gate() { ReleaseMutex(mutex_); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

 private:
  HANDLE mutex_;
};

InstanceRecord::InstanceRecord(const std::wstring& prefix, const std::wstring& executablePath)
    : base_(BaseName(prefix, executablePath)), user_(CurrentUser()) {
  static_assert(kRecordLayout == 1 && sizeof(Shared) == 16 + kMostPlaces * 24,
                "the record changed shape: raise kRecordLayout, then this size");
  security_ = UserOnly(user_);
  try {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security_, FALSE};
    const std::wstring gateName = base_ + L"-gate";
    gate_ = Checked(CreateMutexW(&attributes, FALSE, gateName.c_str()), gateName);
    const std::wstring recordName = base_ + L"-record";
    // A new mapping of the paging file starts as zeros: no copies.
    mapping_ = Checked(CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                          sizeof(Shared), recordName.c_str()),
                       recordName);
    shared_ = static_cast<Shared*>(
        MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    if (!shared_) Fail(L"Cannot map", recordName, GetLastError());
  } catch (...) {
    if (mapping_) CloseHandle(mapping_);
    if (gate_) CloseHandle(gate_);
    LocalFree(security_);
    throw;
  }
}

std::wstring InstanceRecord::BaseName(const std::wstring& prefix,
                                      const std::wstring& executablePath) {
  return prefix + L"." + CurrentUserText(CurrentUser()) + L".layout" +
         std::to_wstring(kRecordLayout) + L"." + PathHash(CanonicalPath(executablePath));
}

InstanceRecord::~InstanceRecord() {
  try {
    Leave();
  } catch (const InstanceRecordFailure&) {
    // The count is put right at the next admission; the place is free anyway.
  }
  UnmapViewOfFile(shared_);
  CloseHandle(mapping_);
  CloseHandle(gate_);
  LocalFree(security_);
}

HANDLE InstanceRecord::Checked(HANDLE created, const std::wstring& name) const {
  if (!created) Fail(L"Cannot create", name, GetLastError());
  if (GetLastError() != ERROR_ALREADY_EXISTS) return created;
  // Made by someone else first: it must be this user's, or another user could
  // count our copies or hold our places.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD error = GetSecurityInfo(created, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                      nullptr, nullptr, nullptr, &security);
  const bool ours = error == ERROR_SUCCESS && owner && EqualSid(owner, PSID(user_.data()));
  if (security) LocalFree(security);
  if (!ours) {
    CloseHandle(created);
    if (error != ERROR_SUCCESS) Fail(L"Cannot read the owner of", name, error);
    Fail(L"Another user owns", name, 0);
  }
  return created;
}

std::wstring InstanceRecord::PlaceName(int place) const {
  return base_ + L"-place" + std::to_wstring(place);
}

HANDLE InstanceRecord::PlaceMutex(int place) const {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security_, FALSE};
  const std::wstring name = PlaceName(place);
  return Checked(CreateMutexW(&attributes, FALSE, name.c_str()), name);
}

int InstanceRecord::Probe(int places, int* freePlace, HANDLE* freeMutex, Copy* newest) const {
  int busy = 0;
  try {
    for (int place = 1; place <= places; ++place) {
      bool taken = place == place_ || HeldHere(PlaceName(place));
      if (!taken) {
        Handle mutex(PlaceMutex(place));
        switch (WaitForSingleObject(mutex.Get(), 0)) {
          case WAIT_OBJECT_0:
          case WAIT_ABANDONED:  // its copy ended without leaving
            if (freePlace && *freePlace == 0) {
              *freePlace = place;
              *freeMutex = mutex.Release();
            } else {
              ReleaseMutex(mutex.Get());
            }
            break;
          case WAIT_TIMEOUT:
            taken = true;
            break;
          default:
            Fail(L"Cannot examine", PlaceName(place), GetLastError());
        }
      }
      if (!taken) continue;
      ++busy;
      const PlaceEntry& entry = shared_->places[place - 1];
      if (newest && entry.number >= newest->number) {
        *newest = {entry.number, reinterpret_cast<HWND>(entry.window), entry.processId};
      }
    }
  } catch (...) {
    if (freeMutex && *freeMutex) {
      ReleaseMutex(*freeMutex);
      CloseHandle(std::exchange(*freeMutex, nullptr));
    }
    throw;
  }
  return busy;
}

std::uint64_t InstanceRecord::TryAdmit(int places, std::function<void()> onComeForward,
                                       Copy& newest) {
  newest = {};
  if (place_ != 0) return shared_->places[place_ - 1].number;
  places = std::clamp(places, 0, kMostPlaces);
  Gate gate(gate_, base_ + L"-gate");
  int freePlace = 0;
  HANDLE freeMutex = nullptr;
  const int busy = Probe(places, &freePlace, &freeMutex, &newest);
  if (freePlace == 0) {
    // Puts right a count that a copy which died could not lower.
    shared_->count = std::uint32_t(busy);
    return 0;
  }
  onComeForward_ = std::move(onComeForward);
  window_ = MakeWindow(&onComeForward_);
  if (!window_) {
    const DWORD error = GetLastError();
    ReleaseMutex(freeMutex);
    CloseHandle(freeMutex);
    Fail(L"Cannot make the window of", PlaceName(freePlace), error);
  }
  const std::uint64_t number = newest.number + 1;
  shared_->places[freePlace - 1] = {number, reinterpret_cast<std::uint64_t>(window_),
                                    GetCurrentProcessId(), 0};
  shared_->newestWindow = reinterpret_cast<std::uint64_t>(window_);
  shared_->count = std::uint32_t(busy + 1);
  place_ = freePlace;
  places_ = places;
  placeMutex_ = freeMutex;
  SetHeldHere(PlaceName(place_), true);
  newest = {number, window_, GetCurrentProcessId()};
  return number;
}

void InstanceRecord::Leave() {
  if (place_ == 0) return;
  // The window goes first: once the place is free, a new copy may record its own.
  DestroyWindow(std::exchange(window_, nullptr));
  const int place = std::exchange(place_, 0);
  const Handle mutex(std::exchange(placeMutex_, nullptr));
  SetHeldHere(PlaceName(place), false);
  try {
    Gate gate(gate_, base_ + L"-gate");
    shared_->places[place - 1] = {};
    ReleaseMutex(mutex.Get());
    shared_->count = std::uint32_t(Probe(places_, nullptr, nullptr, nullptr));
  } catch (const InstanceRecordFailure&) {
    // The place is given up even when the gate cannot be had; a second
    // release of a mutex no longer ours does nothing.
    ReleaseMutex(mutex.Get());
    throw;
  }
}

int InstanceRecord::Count(int places) const {
  Gate gate(gate_, base_ + L"-gate");
  return Probe(std::clamp(places, 0, kMostPlaces), nullptr, nullptr, nullptr);
}

HWND InstanceRecord::RecordedNewestWindow() const {
  Gate gate(gate_, base_ + L"-gate");
  return reinterpret_cast<HWND>(shared_->newestWindow);
}

std::uint32_t InstanceRecord::RecordedCount() const {
  Gate gate(gate_, base_ + L"-gate");
  return shared_->count;
}

bool InstanceRecord::AskToComeForward(const Copy& copy, DWORD timeoutMs) {
  if (!copy.window) return false;
  // A window handle is used again after its window is gone: it must still
  // belong to the copy's process.
  DWORD owner = 0;
  if (GetWindowThreadProcessId(copy.window, &owner) == 0 || owner != copy.processId) return false;
  AllowSetForegroundWindow(copy.processId);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(copy.window, ComeForwardMessage(), kComeForward, 0,
                             SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, timeoutMs, &answer) != 0 &&
         LRESULT(answer) == kComing;
}

}  // namespace varnok
