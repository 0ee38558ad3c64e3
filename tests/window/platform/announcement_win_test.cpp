// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The screen reader's notification on Windows, through stand-in UI
// Automation calls that record what they are handed: Wine has no screen
// reader, and Wine 8 not even the notification call.
#include "announcement_win.h"

#include <windows.h>

#include <QTest>
#include <optional>

using varnok::RaiseUiaNotification;
using varnok::TUiaCalls;

namespace {

// The window's element as UI Automation hands it out: only its references
// are counted.
class FakeProvider : public IRawElementProviderSimple {
 public:
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple**) override {
    return E_NOTIMPL;
  }
};

struct Raised {
  IRawElementProviderSimple* provider;
  int kind;
  int processing;
  QString text;
  QString activity;
};

// What the stand-ins answer and what they were handed.
struct {
  bool listening = true;
  HRESULT hostResult = S_OK;
  HRESULT raiseResult = S_OK;
  FakeProvider provider;
  std::optional<HWND> askedFor;
  QList<Raised> raised;
} fake;

BOOL WINAPI FakeListening() {
  return fake.listening;
}

HRESULT WINAPI FakeHostProvider(HWND hwnd, IRawElementProviderSimple** provider) {
  fake.askedFor = hwnd;
  *provider = SUCCEEDED(fake.hostResult) ? &fake.provider : nullptr;
  return fake.hostResult;
}

HRESULT WINAPI FakeRaise(IRawElementProviderSimple* provider, int kind, int processing, BSTR text,
                         BSTR activity) {
  fake.raised.append({provider, kind, processing,
                      QString::fromWCharArray(text, int(SysStringLen(text))),
                      QString::fromWCharArray(activity, int(SysStringLen(activity)))});
  return fake.raiseResult;
}

const HWND kWindow = reinterpret_cast<HWND>(0x1234);

}  // namespace

class AnnouncementWinTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    fake.listening = true;
    fake.hostResult = S_OK;
    fake.raiseResult = S_OK;
    fake.provider.references = 1;
    fake.askedFor.reset();
    fake.raised.clear();
  }

  void raisesFromTheWindow() {
    // A figure in a locale with a narrow no-break space between thousands.
    const QString message = QStringLiteral("Retail 1\u202F234,50, GST $185,18");
    QVERIFY(RaiseUiaNotification({FakeListening, FakeHostProvider, FakeRaise}, kWindow, message));
    QCOMPARE(fake.askedFor, std::optional<HWND>(kWindow));
    QCOMPARE(fake.raised.size(), 1);
    const Raised& raised = fake.raised.front();
    QCOMPARE(raised.provider, static_cast<IRawElementProviderSimple*>(&fake.provider));
    QCOMPARE(raised.text, message);
    // After what the screen reader is saying (the field the focus moved
    // to), and never replaced by a newer one.
    QCOMPARE(raised.kind, 2);        // NotificationKind_ActionCompleted
    QCOMPARE(raised.processing, 2);  // NotificationProcessing_All
    QCOMPARE(raised.activity, QStringLiteral("Varnok.Results"));
    QCOMPARE(fake.provider.references, ULONG(0));
  }

  void unraised_data() {
    QTest::addColumn<bool>("hasRaise");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<HRESULT>("hostResult");
    QTest::addColumn<HRESULT>("raiseResult");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("raised");

    // The announcer falls back on its own means when this answers false.
    QTest::newRow("no notification call (Wine, old Windows)")
        << false << true << S_OK << S_OK << false << 0;
    QTest::newRow("no screen reader listens") << true << false << S_OK << S_OK << true << 0;
    QTest::newRow("no element for the window")
        << true << true << HRESULT(E_INVALIDARG) << S_OK << false << 0;
    QTest::newRow("the call fails") << true << true << S_OK << HRESULT(E_FAIL) << false << 1;
  }
  void unraised() {
    QFETCH(bool, hasRaise);
    QFETCH(bool, listening);
    QFETCH(HRESULT, hostResult);
    QFETCH(HRESULT, raiseResult);
    QFETCH(bool, result);
    QFETCH(int, raised);
    fake.listening = listening;
    fake.hostResult = hostResult;
    fake.raiseResult = raiseResult;
    const TUiaCalls calls{FakeListening, FakeHostProvider, hasRaise ? FakeRaise : nullptr};
    QCOMPARE(RaiseUiaNotification(calls, kWindow, QStringLiteral("Display 15")), result);
    QCOMPARE(fake.raised.size(), raised);
    // The element is given back whatever happened to it.
    QCOMPARE(fake.provider.references, ULONG(hostResult == S_OK && raised > 0 ? 0 : 1));
  }

  void findsTheSystemLibrary() {
    // Both calls are as old as UI Automation; the notification may be missing.
    const TUiaCalls& calls = varnok::SystemUiaCalls();
    QVERIFY(calls.clientsAreListening != nullptr);
    QVERIFY(calls.hostProviderFromHwnd != nullptr);
  }
};

QTEST_GUILESS_MAIN(AnnouncementWinTest)
#include "announcement_win_test.moc"
