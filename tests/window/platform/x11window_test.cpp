// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The platform layer's X11 calls, against a bare X server (no window manager,
// which the desktop tests bring): the frame extents read, the activation
// request and the time of the user's last action.
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>
#include <vector>

#include "windowframe.h"
#include "x11.h"
#include "x11activation.h"

using varnok::ActivateX11Window;
using varnok::KnownFrame;
using varnok::TFrameWatch;
using varnok::TUserActionTime;
using varnok::X11WindowOf;
namespace x11 = varnok::x11;

Q_DECLARE_METATYPE(std::optional<QMargins>)

namespace {

constexpr int kWaitMs = 5000;

std::unique_ptr<QWindow> ShownWindow() {
  auto window = std::make_unique<QWindow>();
  window->resize(295, 313);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  return window;
}

// A round trip, after which every error of the requests before it has
// reached Qt, which logs those left to it.
void Settle() {
  xcb_connection_t* connection = x11::Connection();
  x11::Await(connection, xcb_get_input_focus_reply, xcb_get_input_focus(connection));
  QTest::qWait(50);
}

// Counts the client messages that reach this process.
class MessageCount : public QAbstractNativeEventFilter {
 public:
  MessageCount() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~MessageCount() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  MessageCount(const MessageCount&) = delete;
  MessageCount& operator=(const MessageCount&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType == "xcb_generic_event_t" &&
        (static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80) ==
            XCB_CLIENT_MESSAGE) {
      ++count;
    }
    return false;
  }

  std::size_t count = 0;
};

}  // namespace

class X11WindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (x11::Connection() == nullptr) QSKIP("not on X11");
  }

  void KnownFrameReadsTheExtents_data() {
    QTest::addColumn<std::vector<quint32>>("extents");
    QTest::addColumn<std::optional<QMargins>>("expected");
    // Without a window manager Qt measures no frame: nothing is known.
    QTest::newRow("none announced") << std::vector<quint32>{} << std::optional<QMargins>();
    // _NET_FRAME_EXTENTS lists left, right, top, bottom.
    QTest::newRow("title bar") << std::vector<quint32>{0, 0, 37, 0}
                               << std::optional(QMargins(0, 37, 0, 0));
    QTest::newRow("all sides") << std::vector<quint32>{1, 2, 3, 4}
                               << std::optional(QMargins(1, 3, 2, 4));
    QTest::newRow("no frame announced")
        << std::vector<quint32>{0, 0, 0, 0} << std::optional(QMargins());
    QTest::newRow("too short") << std::vector<quint32>{0, 0, 37} << std::optional<QMargins>();
  }

  void KnownFrameReadsTheExtents() {
    QFETCH(std::vector<quint32>, extents);
    QFETCH(std::optional<QMargins>, expected);
    const std::unique_ptr<QWindow> window = ShownWindow();
    QVERIFY(window);
    TFrameWatch watch(window.get());
    QSignalSpy changed(&watch, &TFrameWatch::changed);
    if (!extents.empty()) {
      xcb_connection_t* connection = x11::Connection();
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                          x11::Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                          uint32_t(extents.size()), extents.data());
      xcb_flush(connection);
      // The window manager sets the extents on the window: that is the sign.
      QVERIFY(changed.wait(kWaitMs));
    }
    QCOMPARE(KnownFrame(window.get()), expected);
  }

  void ActivatesOnlyAWindowOfTheProcess_data() {
    QTest::addColumn<bool>("gone");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ours") << false << qint64(::getpid()) << true;
    QTest::newRow("another process's") << false << qint64(::getpid()) + 1 << false;
    // The copy that named it has closed it since: no error is logged.
    QTest::newRow("gone") << true << qint64(::getpid()) << false;
  }

  void ActivatesOnlyAWindowOfTheProcess() {
    QFETCH(bool, gone);
    QFETCH(qint64, pid);
    QFETCH(bool, expected);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("XCB error")));
    const std::unique_ptr<QWindow> window = ShownWindow();
    QVERIFY(window);
    // A number the server has never given out is a window that has gone.
    const quint32 target = gone ? xcb_generate_id(x11::Connection()) : X11WindowOf(window.get());
    QCOMPARE(ActivateX11Window(target, pid, 0), expected);
    Settle();
  }

  // The window manager's close request (the close button of the frame)
  // carries the time of the user's click; the test sends it as a window
  // manager does.
  void NotesTheTimeOfACloseRequest_data() {
    QTest::addColumn<std::vector<quint32>>("times");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("one") << std::vector<quint32>{4242} << 4242u;
    QTest::newRow("the latest") << std::vector<quint32>{4242, 5000} << 5000u;
    // 0 is "current time", no time of any action: the last one known stays.
    QTest::newRow("none given") << std::vector<quint32>{4242, 0} << 4242u;
    QTest::newRow("nothing known") << std::vector<quint32>{0} << 0u;
  }

  void NotesTheTimeOfACloseRequest() {
    QFETCH(std::vector<quint32>, times);
    QFETCH(quint32, expected);
    const std::unique_ptr<QWindow> window = ShownWindow();
    QVERIFY(window);
    TUserActionTime action;
    const MessageCount received;
    xcb_connection_t* connection = x11::Connection();
    const xcb_atom_t protocols = x11::Atom(connection, "WM_PROTOCOLS");
    for (const quint32 time : times) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = xcb_window_t(window->winId());
      event.type = protocols;
      event.data.data32[0] = x11::Atom(connection, "WM_DELETE_WINDOW");
      event.data.data32[1] = time;
      xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
    QTRY_COMPARE_WITH_TIMEOUT(received.count, times.size(), kWaitMs);
    QCOMPARE(action.Time(), expected);
  }
};

QTEST_MAIN(X11WindowTest)
#include "x11window_test.moc"
