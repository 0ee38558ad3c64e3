// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The minutes panel as a person uses it: typing times, Go, Enter, fill-down,
// Copy and Clear.
#include <QClipboard>

#include "colours.h"
#include "windowtest.h"

using namespace varnok;

// Exercises the minutes panel: times typed as h:mm or as minutes, the fill-down product, the
// conversion of the total to a fraction of an hour, and Clear. The steps are separate in the panel
// and the tests keep them apart: leaving the per-item field turns it into whole minutes, fill-down
// writes only the total, and Go works out the fraction. Input goes through Type, which focuses a
// field and selects its content first, so moving from one field to another also sets off what
// leaving the first one does.
class MinutesPanelTest : public WindowTest {
  Q_OBJECT

 private:
  QColor Colour(const char* frame) const { return Find<TFramePanel>(frame)->Colour(); }
  void Focus(const char* name) { Find(name)->setFocus(Qt::TabFocusReason); }
  // An empty text presses no key, so the field then keeps what it held, even though it is
  // selected.
  void Type(const char* name, const QString& text) {
    Focus(name);
    Find<QLineEdit>(name)->selectAll();
    QTest::keyClicks(Find(name), text);
  }
  void Key(Qt::Key key) { QTest::keyClick(Focused(), key); }

 private Q_SLOTS:
  void init() {
    OpenWindow();
    Click("ShowMinutesCalculatorBtn");
    QVERIFY(Find("Panel3")->isVisible());
  }
  void cleanup() { CloseWindow(); }

  // 1:30 per item becomes 90 on leaving the field, fill-down gives 3 * 90 = 270, and Go divides by
  // 60 to get 4.5.
  void typicalUse() {
    Type("ItemsQtyTb", QStringLiteral("3"));
    Type("ItemsMinsTb", QStringLiteral("1:30"));
    Key(Qt::Key_Tab);
    QCOMPARE(Text("ItemsMinsTb"), QStringLiteral("90"));
    Click("ItemsFillDownBtn");
    QCOMPARE(Text("MinsTb"), QStringLiteral("270"));
    Click("MinsGObtn");
    // Go rewrites the total in minutes, which changes nothing when it is already a whole number of
    // them.
    QCOMPARE(Text("MinsTb"), QStringLiteral("270"));
    QCOMPARE(Text("MinsFractionTb"), QStringLiteral("4.5"));
    Click("CopyFracToClipbd");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4.5"));
    QVERIFY(errors_.isEmpty());
  }

  void go_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("fraction");
    QTest::newRow("nothing typed") << ""
                                   << "0"
                                   << "0";
    QTest::newRow("hours and minutes") << "1:30"
                                       << "90"
                                       << "1.5";
    // The part after the colon may exceed 59: 2 * 60 + 75 is 195 minutes, and 195 / 60 is 3.25.
    QTest::newRow("minutes past 59 add up") << "2:75"
                                            << "195"
                                            << "3.25";
    // Text that cannot be read as a time counts as 0 and raises no message.
    QTest::newRow("three pieces are no time") << "1:30:00"
                                              << "0"
                                              << "0";
    QTest::newRow("a decimal point is no time") << "1.5"
                                                << "0"
                                                << "0";
    // 20 / 60 is shown to four decimals.
    QTest::newRow("a third of an hour") << "20"
                                        << "20"
                                        << "0.3333";
  }
  void go() {
    QFETCH(QString, typed);
    QFETCH(QString, total);
    QFETCH(QString, fraction);
    Type("MinsTb", typed);
    Click("MinsGObtn");
    QCOMPARE(Text("MinsTb"), total);
    QCOMPARE(Text("MinsFractionTb"), fraction);
  }

  // Enter depends on the field. In the total and in the per-item minutes it converts the text and
  // stays; in the quantity it moves on to the per-item minutes. It never stands in for Go, so the
  // fraction keeps its opening 0.
  void enterNormalisesWithoutMovingOrComputing() {
    Type("MinsTb", QStringLiteral("1:30"));
    Key(Qt::Key_Return);
    QCOMPARE(Text("MinsTb"), QStringLiteral("90"));
    QCOMPARE(Text("MinsFractionTb"), QStringLiteral("0"));
    QCOMPARE(Focused(), Find("MinsTb"));

    Type("ItemsMinsTb", QStringLiteral("2:05"));
    Key(Qt::Key_Return);
    QCOMPARE(Text("ItemsMinsTb"), QStringLiteral("125"));
    QCOMPARE(Focused(), Find("ItemsMinsTb"));

    Type("ItemsQtyTb", QStringLiteral("2"));
    Key(Qt::Key_Return);
    QCOMPARE(Focused(), Find("ItemsMinsTb"));
    QCOMPARE(Colour("MinsPanel2"), colour::Entered);
  }

  void fillDown_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("perItem");
    QTest::addColumn<QString>("total");
    // No key is pressed for the quantity, so its opening 0 stays and 0 * 90 gives 0.
    QTest::newRow("no quantity") << ""
                                 << "90"
                                 << "0";
    QTest::newRow("a fractional total is shown as it is") << "2.5"
                                                          << "3"
                                                          << "7.5";
    // The click comes while 1:30 is still unconverted in the focused field. Fill-down has to use
    // 90 minutes for it, which gives 180.
    QTest::newRow("per item still focused and typed as h:m") << "2"
                                                             << "1:30"
                                                             << "180";
  }
  void fillDown() {
    QFETCH(QString, quantity);
    QFETCH(QString, perItem);
    QFETCH(QString, total);
    Type("ItemsQtyTb", quantity);
    Type("ItemsMinsTb", perItem);
    Click("ItemsFillDownBtn");
    QCOMPARE(Text("MinsTb"), total);
    // Fill-down writes the total alone; the fraction waits for Go.
    QCOMPARE(Text("MinsFractionTb"), QStringLiteral("0"));
  }

  void errorsLeaveTheFieldsAsTheyWere_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("perItem");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("perItemAfter");
    // The largest signed 32-bit number is 2147483647, so this is the first count that does not
    // fit.
    QTest::newRow("minutes past the 32-bit count") << "1"
                                                   << "2147483648"
                                                   << "'2147483648' is not a valid integer value"
                                                   << "2147483648";
    // The order shows in the result: 1:00 is already 60 when the quantity fails. The quantity is
    // read with a 0 in front, hence 0-2 in the message.
    QTest::newRow("a quantity refused after the per-item minutes were made whole")
        << "-2"
        << "1:00"
        << "'0-2' is not a valid floating point value"
        << "60";
    // A double ends near 1.8E308, so the number is well formed but too large.
    QTest::newRow("a quantity beyond a double") << "1E400"
                                                << "1:00"
                                                << "Floating point overflow"
                                                << "60";
  }
  // The total of 45 must survive in all rows, which means it is written only after both inputs
  // have been read.
  void errorsLeaveTheFieldsAsTheyWere() {
    QFETCH(QString, quantity);
    QFETCH(QString, perItem);
    QFETCH(QString, message);
    QFETCH(QString, perItemAfter);
    Type("MinsTb", QStringLiteral("45"));
    // setText puts the text in without focusing the field, so no leaving of quantity or per-item
    // minutes comes before the click.
    Find<QLineEdit>("ItemsQtyTb")->setText(quantity);
    Find<QLineEdit>("ItemsMinsTb")->setText(perItem);
    Click("ItemsFillDownBtn");
    QCOMPARE(errors_, QStringList{message});
    QCOMPARE(Text("ItemsMinsTb"), perItemAfter);
    QCOMPARE(Text("MinsTb"), QStringLiteral("45"));
  }

  // The conversion on leaving fails, and the focus stays so that the figure can be corrected.
  void leavingPerItemWithAnErrorKeepsTheFocus() {
    Type("ItemsMinsTb", QStringLiteral("99999999999"));
    Key(Qt::Key_Tab);
    QCOMPARE(errors_, QStringList{QStringLiteral("'99999999999' is not a valid integer value")});
    QCOMPARE(Focused(), Find("ItemsMinsTb"));
  }

  // Clear empties the quantity and the fraction as well and does not bring back the 0 they opened
  // with.
  void clearEmptiesAndResetsTheFrames() {
    Type("ItemsQtyTb", QStringLiteral("3"));
    Type("ItemsMinsTb", QStringLiteral("5"));
    Type("MinsTb", QStringLiteral("5"));
    Click("MinsGObtn");
    Click("ClearMinsBtn");
    for (const char* name : {"ItemsQtyTb", "ItemsMinsTb", "MinsTb", "MinsFractionTb"})
      QCOMPARE(Text(name), QString());
    for (const char* frame : {"MinsPanel1", "MinsPanel2", "MinsPanel3", "MinsPanel4"})
      QCOMPARE(Colour(frame), colour::FrameWhite);
    // Copying the emptied fraction replaces the clipboard content with an empty text.
    Click("CopyFracToClipbd");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
  }

  // Only the per-item field converts when it is left. The total still reads 1:30 after the focus
  // moved on and the panel was switched twice, and the frame colours last through the switches
  // too.
  void switchingAwayNormalisesPerItemAndKeepsTheRest() {
    Type("MinsTb", QStringLiteral("1:30"));
    Type("ItemsMinsTb", QStringLiteral("1:30"));
    Click("ShowVarnokBtn");
    QVERIFY(Find("Panel1")->isVisible());
    QCOMPARE(Text("ItemsMinsTb"), QStringLiteral("90"));
    Click("ShowMinutesCalculatorBtn");
    QCOMPARE(Text("MinsTb"), QStringLiteral("1:30"));
    QCOMPARE(Colour("MinsPanel2"), colour::Entered);
    QCOMPARE(Colour("MinsPanel4"), colour::FrameWhite);
  }
};

QTEST_MAIN(MinutesPanelTest)
#include "minutespanel_test.moc"
