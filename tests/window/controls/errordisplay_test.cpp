// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "errordisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks how an error message is worded, titled and shown. The text and title slots compare string
// functions against tables of rows, while the remaining two open the real message box.
// ShowErrorMessage returns once that box is closed, so these two start a repeating timer
// beforehand. Its handler runs in the box's own event loop, copies what is needed into locals and
// clicks OK; the comparisons follow after the call has returned.
class TErrorDisplayTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void text_data();
  void text();
  void title_data();
  void title();
  void realBox();
  void longMessageWrapsWithinTheScreen_data();
  void longMessageWrapsWithinTheScreen();
};

void TErrorDisplayTest::text_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");

  // The code of the last character decides: above that of the full stop (46) one is appended, at
  // or below it the text stays as it is. So '/' (47) gets a stop, while '-' (45), '"' (34), '!'
  // (33) and a blank (32) do not.
  QTest::newRow("empty stays empty") << ""
                                     << "";
  QTest::newRow("letter gets a full stop") << "Floating point overflow"
                                           << "Floating point overflow.";
  QTest::newRow("full stop not doubled") << "Done."
                                         << "Done.";
  QTest::newRow("digit sorts after the full stop") << "Error 42"
                                                   << "Error 42.";
  QTest::newRow("slash, the first code after it") << "a/"
                                                  << "a/.";
  QTest::newRow("minus sorts before it") << "a-"
                                         << "a-";
  QTest::newRow("closing quotation mark") << "\"x\""
                                          << "\"x\"";
  QTest::newRow("exclamation mark") << "Oops!"
                                    << "Oops!";
  QTest::newRow("trailing blank") << "a "
                                  << "a ";
  QTest::newRow("letter beyond ASCII") << u"caf\u00e9"_s << u"caf\u00e9."_s;
  QTest::newRow("exit check message") << "\"--5\" is not a valid number"
                                      << "\"--5\" is not a valid number.";
}

void TErrorDisplayTest::text() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(varnok::ErrorDisplayText(message), shown);
}

void TErrorDisplayTest::title_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");

  // The title is the file name up to its first dot, with the first character kept and the rest in
  // lower case, so VARNOK gives Varnok but varnok stays varnok.
  QTest::newRow("first character kept as it is") << "/usr/bin/varnok"
                                                 << "varnok";
  QTest::newRow("extension cut") << "/opt/Varnok.exe"
                                 << "Varnok";
  QTest::newRow("cut at the first dot") << "/opt/Calc.Margin.exe"
                                        << "Calc";
  QTest::newRow("the rest in lower case") << "/opt/VARNOK"
                                          << "Varnok";
  // The folders have to go before the dot is looked for; cutting the whole path at its first dot
  // would end it inside "v1.2".
  QTest::newRow("dot in a folder name ignored") << "/opt/v1.2/VarNok"
                                                << "Varnok";
  QTest::newRow("no folder") << "VarNok.bin"
                             << "Varnok";
  // Here the first dot is the first character, so nothing is left in front of it and the title is
  // empty.
  QTest::newRow("name starting with a dot") << "/opt/.hidden"
                                            << "";
#ifdef Q_OS_WIN
  // Backslashes part folders only on Windows.
  QTest::newRow("Windows path") << "C:\\Program Files\\Varnok\\varnok.exe"
                                << "varnok";
  QTest::newRow("Windows path, dotted folder") << "C:\\Tools\\v1.2\\VARNOK.EXE"
                                               << "Varnok";
#endif
}

void TErrorDisplayTest::title() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(varnok::ApplicationTitle(path), title);
}

void TErrorDisplayTest::realBox() {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  // ShowErrorMessage is given no parent, yet the box is expected to belong to this window, so the
  // window has to be active before the call.
  QVERIFY(QTest::qWaitForWindowActive(&owner));

  // Filled while the box is open and compared later, because a failing QCOMPARE inside the lambda
  // would return before the OK click. The icon, format and parent start with values other than the
  // expected ones, so a box that was not seen cannot pass.
  struct {
    int seen = 0;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
  } box;
  QTimer closer;
  connect(&closer, &QTimer::timeout, this, [&box] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick without a message box does nothing; the timer repeats, so the next tick looks again.
    if (!shown) {
      return;
    }
    ++box.seen;
    box.text = shown->text();
    box.title = shown->windowTitle();
    box.icon = shown->icon();
    box.buttons = shown->standardButtons();
    box.format = shown->textFormat();
    box.parent = shown->parentWidget();
    // The click ends the box's event loop and lets ShowErrorMessage return, so it has to follow
    // the reads above.
    shown->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  varnok::ShowErrorMessage(u"Floating point division by zero"_s);
  closer.stop();

  QCOMPARE(box.seen, 1);
  QCOMPARE(box.text, u"Floating point division by zero."_s);
  QCOMPARE(box.title, u"varnok_errordisplay_test"_s);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // Under Qt::AutoText a message that looks like markup would be rendered instead of shown
  // literally.
  QCOMPARE(box.format, Qt::PlainText);
  QCOMPARE(box.parent, &owner);
}

void TErrorDisplayTest::longMessageWrapsWithinTheScreen_data() {
  QTest::addColumn<int>("digits");

  QTest::newRow("a pasted text of a thousand digits") << 1000;
  QTest::newRow("more than the screen holds") << 100000;
}

void TErrorDisplayTest::longMessageWrapsWithinTheScreen() {
  QFETCH(int, digits);
  // The digits form one word without a blank to break at. The first row gives 1 + 1000 + 23 = 1024
  // characters, and the box adds the full stop.
  const QString message = u'"' + QString(digits, u'7') + u"\" is not a valid number"_s;
  QWidget owner;
  owner.show();
  owner.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&owner));

  int seen = 0;
  QRect frame;
  QRect screen;
  QString text;
  QString copied;
  int labelHeight = 0;
  int lineSpacing = 0;
  QTimer closer;
  connect(&closer, &QTimer::timeout, this, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!shown) return;
    ++seen;
    frame = shown->frameGeometry();
    screen = shown->screen()->availableGeometry();
    text = shown->text();
    // This is the object name Qt itself gives the label inside a message box, so the lookup
    // depends on Qt keeping it.
    const auto* label = shown->findChild<QLabel*>(u"qt_msgbox_label"_s);
    labelHeight = label->height();
    lineSpacing = label->fontMetrics().lineSpacing();
#ifdef Q_OS_WIN
    // Windows' message boxes copy their text with Ctrl+C.
    QGuiApplication::clipboard()->clear();
    // The clipboard is emptied first, so text found there afterwards comes from this chord and not
    // from an earlier row.
    QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text();
#endif
    shown->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  varnok::ShowErrorMessage(message);
  closer.stop();

  QCOMPARE(seen, 1);
  // The box has to hold the whole message, even in the row whose text is larger than the screen.
  QCOMPARE(text, message + u'.');
#ifdef Q_OS_WIN
  // The copy also carries the title and the buttons, hence a search instead of an equality. A
  // failure prints 80 characters, since the text may have more than 100000.
  QVERIFY2(copied.contains(message + u'.'), qPrintable(copied.left(80)));
#endif
  QVERIFY2(
      screen.contains(frame),
      qPrintable(
          u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
  // Wrapped into many lines rather than one line cut at the box's edge.
  QVERIFY(labelHeight > 5 * lineSpacing);
}

QTEST_MAIN(TErrorDisplayTest)
#include "errordisplay_test.moc"
