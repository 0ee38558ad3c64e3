// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "announcement_win.h"

#include <oleauto.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QWindow>

#include "announcement.h"

namespace varnok {
namespace {

// A BSTR that frees itself.
class TBstr {
 public:
  explicit TBstr(const QString& text)
      : value_(
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()))) {}
  explicit TBstr(const wchar_t* text) : value_(SysAllocString(text)) {}
  ~TBstr() { SysFreeString(value_); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;

  BSTR get() const { return value_; }

 private:
  BSTR value_;
};

template <typename Call>
Call Resolve(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // GetProcAddress hands every call out as one type; through void* the
  // compiler takes the cast to its real type without a warning.
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const TUiaCalls& SystemUiaCalls() {
  static const TUiaCalls calls = [] {
    // From the system folder only; it stays loaded for the program's life.
    const HMODULE module =
        LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    TUiaCalls loaded;
    loaded.clientsAreListening =
        Resolve<TUiaCalls::ClientsAreListening>(module, "UiaClientsAreListening");
    loaded.hostProviderFromHwnd =
        Resolve<TUiaCalls::HostProviderFromHwnd>(module, "UiaHostProviderFromHwnd");
    loaded.raiseNotificationEvent =
        Resolve<TUiaCalls::RaiseNotificationEvent>(module, "UiaRaiseNotificationEvent");
    return loaded;
  }();
  return calls;
}

bool RaiseUiaNotification(const TUiaCalls& calls, HWND hwnd, const QString& message) {
  if (calls.clientsAreListening == nullptr || calls.hostProviderFromHwnd == nullptr ||
      calls.raiseNotificationEvent == nullptr) {
    return false;
  }
  if (!calls.clientsAreListening()) return true;
  // The host provider of the window's handle: UI Automation joins it with
  // Qt's provider for the window, so the notification comes from Varnok's
  // window itself.
  IRawElementProviderSimple* provider = nullptr;
  if (FAILED(calls.hostProviderFromHwnd(hwnd, &provider)) || provider == nullptr) return false;
  const TBstr text(message);
  const TBstr activity(kAnnouncementActivity);
  const HRESULT raised =
      text.get() == nullptr || activity.get() == nullptr
          ? E_OUTOFMEMORY
          : calls.raiseNotificationEvent(provider, kNotificationKindActionCompleted,
                                         kNotificationProcessingAll, text.get(), activity.get());
  provider->Release();
  return SUCCEEDED(raised);
}

bool RaisePlatformAnnouncement(QWindow* window, const QString& message) {
  // Only a window of the native platform has a window handle; the offscreen
  // platform's ids are no handles.
  if (window == nullptr || window->handle() == nullptr ||
      QGuiApplication::platformName() != QLatin1String("windows")) {
    return false;
  }
  // Qt's bridge turns on when a screen reader first asks for the window;
  // until then nobody listens, and the library need not be loaded.
  if (!QAccessible::isActive()) return true;
  return RaiseUiaNotification(SystemUiaCalls(), reinterpret_cast<HWND>(window->winId()), message);
}

}  // namespace varnok
