// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The UI Automation calls behind RaisePlatformAnnouncement on Windows, apart
// so that tests can hand it their own.
#pragma once

#include <uiautomationcore.h>
#include <windows.h>

#include <QString>

namespace varnok {

// uiautomationcore.dll's calls; a null one is missing. The notification came
// with Windows 10 1709 and mingw-w64's headers lack it, so its kind and
// processing are plain numbers here.
struct TUiaCalls {
  using ClientsAreListening = BOOL(WINAPI*)();
  using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
  using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int kind,
                                                  int processing, BSTR displayString,
                                                  BSTR activityId);
  ClientsAreListening clientsAreListening = nullptr;
  HostProviderFromHwnd hostProviderFromHwnd = nullptr;
  RaiseNotificationEvent raiseNotificationEvent = nullptr;
};

// The values of the SDK's NotificationKind and NotificationProcessing.
inline constexpr int kNotificationKindActionCompleted = 2;
inline constexpr int kNotificationProcessingAll = 2;
// Names where the notifications come from, for screen readers that let the
// user treat them apart.
inline constexpr wchar_t kAnnouncementActivity[] = L"Varnok.Results";

// The system's uiautomationcore.dll, loaded once; the calls it lacks are null.
const TUiaCalls& SystemUiaCalls();

// Raises message through calls as a notification of the window hwnd: the
// kind "action completed", processed after what the screen reader is saying
// and never dropped for a newer one. True once raised or when no client
// listens; false when a call is missing or fails. Never throws.
bool RaiseUiaNotification(const TUiaCalls& calls, HWND hwnd, const QString& message);

}  // namespace varnok
