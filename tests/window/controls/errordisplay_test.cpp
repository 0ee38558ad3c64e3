#include "errordisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TErrorDisplayTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void text_data();
  void text();
  void title_data();
  void title();
  void realBox();
};

void TErrorDisplayTest::text_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");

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

  QTest::newRow("first character kept as it is") << "/usr/bin/varnok"
                                                 << "varnok";
  QTest::newRow("extension cut") << "/opt/Varnok.exe"
                                 << "Varnok";
  QTest::newRow("cut at the first dot") << "/opt/Calc.Margin.exe"
                                        << "Calc";
  QTest::newRow("the rest in lower case") << "/opt/VARNOK"
                                          << "Varnok";
  QTest::newRow("dot in a folder name ignored") << "/opt/v1.2/VarNok"
                                                << "Varnok";
  QTest::newRow("no folder") << "VarNok.bin"
                             << "Varnok";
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
  QVERIFY(QTest::qWaitForWindowActive(&owner));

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
  QCOMPARE(box.format, Qt::PlainText);
  QCOMPARE(box.parent, &owner);
}

QTEST_MAIN(TErrorDisplayTest)
#include "errordisplay_test.moc"
