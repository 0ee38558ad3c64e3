// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of running copies on Windows, for instancecontrol_win.cpp. It
// needs nothing of Qt, so that it can be tried on its own.
//
// Every object is named "<prefix>.<SID>.layout<N>.<hash>-<part>": the
// current user's SID, so that users who start one shared executable in one
// session count apart; the layout of the record (kRecordLayout), so that
// builds that read it differently never meet; and the hash of the
// executable's full path. The parts: "-gate", a mutex held for each admission
// step; "-place1" .. "-placeN", one mutex per place, each held by its copy for
// the copy's whole life (the kernel abandons the mutex of a copy that ends in
// any way, which frees the place at once); "-record", a file mapping with the
// newest copy's window and the count of copies. Each object admits only the
// current user, and one found with another owner is refused.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnok {

// A step of the record failed: what was tried, the object's name and the
// system's error code (0 when the object exists but is not safe to use).
struct InstanceRecordFailure {
  std::wstring what;
  std::wstring name;
  DWORD code = 0;
};

class InstanceRecord {
 public:
  // The most recently admitted running copy: the window that takes its
  // requests to come forward, and its process.
  struct Copy {
    std::uint64_t number = 0;
    HWND window = nullptr;
    DWORD processId = 0;
  };

  static constexpr int kMostPlaces = 64;

  // Opens the record of executablePath's copies, making it when it is the
  // first. Raises InstanceRecordFailure.
  InstanceRecord(const std::wstring& prefix, const std::wstring& executablePath);
  // Leaves the place this copy holds; must run on the thread that took it.
  ~InstanceRecord();
  InstanceRecord(const InstanceRecord&) = delete;
  InstanceRecord& operator=(const InstanceRecord&) = delete;

  // Takes a free place among the first `places` (at most kMostPlaces) for
  // this copy, in one step no other copy can interleave, and returns its
  // admission number; 0 when every place is taken, with newest set to the
  // most recently admitted copy. The place belongs to the calling thread,
  // which must run until the copy ends and pump its messages: onComeForward
  // runs there when a refused copy asks. Raises InstanceRecordFailure.
  std::uint64_t TryAdmit(int places, std::function<void()> onComeForward, Copy& newest);

  // The admitted copies running, this one included. Raises InstanceRecordFailure.
  int Count(int places) const;

  // What the record says: the newest admitted copy's window and the count it
  // keeps, for the tests.
  HWND RecordedNewestWindow() const;
  std::uint32_t RecordedCount() const;

  // Lets copy take the foreground and asks its window to come forward; true
  // when it answered within timeoutMs. Never throws.
  static bool AskToComeForward(const Copy& copy, DWORD timeoutMs);

  // Raised whenever Shared, the record in the file mapping, or what the
  // objects mean changes.
  static constexpr int kRecordLayout = 1;

  // "<prefix>.<SID>.layout<N>.<hash>", the common start of the names of the
  // current user's objects for executablePath. Raises InstanceRecordFailure.
  static std::wstring BaseName(const std::wstring& prefix, const std::wstring& executablePath);

 private:
  struct Shared;
  class Gate;

  HANDLE Checked(HANDLE created, const std::wstring& name) const;
  HANDLE PlaceMutex(int place) const;
  std::wstring PlaceName(int place) const;
  int Probe(int places, int* freePlace, HANDLE* freeMutex, Copy* newest) const;
  void Leave();

  std::wstring base_;
  std::vector<BYTE> user_;                   // this user's SID
  PSECURITY_DESCRIPTOR security_ = nullptr;  // owner and sole user: this user
  HANDLE gate_ = nullptr;
  HANDLE mapping_ = nullptr;
  Shared* shared_ = nullptr;
  int place_ = 0;
  int places_ = 0;
  HANDLE placeMutex_ = nullptr;
  HWND window_ = nullptr;
  std::function<void()> onComeForward_;
};

}  // namespace varnok
