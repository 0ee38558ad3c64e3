// The window as a person uses it: typing, Tab and Enter, leaving fields,
// errors, Clear, the formula menus and the panel switches.
#include <QAction>
#include <QClipboard>
#include <QLabel>

#include "colours.h"
#include "windowtest.h"

using namespace varnok;

class CalcMarginTest : public WindowTest {
  Q_OBJECT

 private:
  TNumberEdit* Field(const char* name) const { return Find<TNumberEdit>(name); }
  QString Caption(const char* name) const { return Find<QLabel>(name)->text(); }
  void Type(const QString& keys) { QTest::keyClicks(Focused(), keys); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused(), key, modifiers);
  }

 private Q_SLOTS:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void startsInCostWithEmptyFields() {
    QCOMPARE(Focused(), Field("CostEdit"));
    QCOMPARE(window_->State.LastEnteredField, 1);
    QCOMPARE(window_->State.GST, Currency{11500});
    QCOMPARE(Find<TFramePanel>("Panel33")->Colour(), colour::Entered);
    QCOMPARE(Find<TFramePanel>("Panel4")->Colour(), colour::FrameWhite);
    for (const char* name :
         {"CostEdit", "MarginEdit", "MarkupEdit", "RetailEdit", "RetailEditWGST"})
      QCOMPARE(Text(name), QString());
    QCOMPARE(Text("ItemsQtyTb"), QStringLiteral("0"));
    QCOMPARE(Text("MinsFractionTb"), QStringLiteral("0"));
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Calculate Margin ")));
    QVERIFY(window_->windowTitle().contains(QStringLiteral("  (Build ")));
  }

  void typicalUse() {
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("40"));
    Key(Qt::Key_Tab);
    QCOMPARE(Text("CostEdit"), QStringLiteral("10"));
    QCOMPARE(Text("MarginEdit"), QStringLiteral("40.012"));
    QCOMPARE(Text("MarkupEdit"), QStringLiteral("66.7"));
    QCOMPARE(Text("RetailEdit"), QStringLiteral("16.67"));
    QCOMPARE(Text("RetailEditWGST"), QStringLiteral("19.17"));
    QCOMPARE(Caption("GSTLbl"), QStringLiteral("GST $2.50"));
    QCOMPARE(Caption("ProfitLbl"), QStringLiteral("Profit $6.67"));
    QCOMPARE(Focused(), Field("MarkupEdit"));
    QCOMPARE(Field("MarkupEdit")->selectedText(), QStringLiteral("66.7"));
    QVERIFY(errors_.isEmpty());
  }

  void focusOrder_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("visited");
    const QStringList forward = {"MarginEdit", "MarkupEdit", "RetailEdit", "RetailEditWGST",
                                 "CostEdit"};
    QTest::newRow("Tab goes round the five price fields")
        << int(Qt::Key_Tab) << int(Qt::NoModifier) << forward;
    QTest::newRow("Enter moves on as Tab does")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << forward;
    QTest::newRow("Shift+Tab goes back from Cost to Retail incl. GST")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
        << QStringList{"RetailEditWGST", "RetailEdit", "MarkupEdit", "MarginEdit", "CostEdit"};
  }
  void focusOrder() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, visited);
    for (const QString& name : visited) {
      Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(Focused()->objectName(), name);
    }
    for (const char* frame : {"Panel33", "Panel4", "Panel5", "Panel6", "Panel7"})
      QCOMPARE(Find<TFramePanel>(frame)->Colour(), colour::Entered);
  }

  void minutesPanelTabOrder() {
    Click("ShowMinutesCalculatorBtn");
    QVERIFY(Find("Panel3")->isVisible());
    Find("MinsTb")->setFocus(Qt::TabFocusReason);
    for (const char* name : {"MinsFractionTb", "ItemsQtyTb", "ItemsMinsTb", "MinsTb"}) {
      Key(Qt::Key_Tab);
      QCOMPARE(Focused()->objectName(), QString::fromLatin1(name));
    }
  }

  void leavingErrors_data() {
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("marginAfter");
    QTest::newRow("two minus signs fail the exit check; nothing is calculated")
        << "10"
        << "--5"
        << "\"--5\" is not a valid number"
        << "--5";
    QTest::newRow("a leading plus passes the check but not the field reading")
        << "+5"
        << "50"
        << "'0+5' is not a valid floating point value"
        << "50";
    QTest::newRow("a margin of 100 divides by zero") << "5"
                                                     << "100"
                                                     << "Floating point division by zero"
                                                     << "100";
  }
  void leavingErrors() {
    QFETCH(QString, cost);
    QFETCH(QString, margin);
    QFETCH(QString, message);
    QFETCH(QString, marginAfter);
    Type(cost);
    Key(Qt::Key_Tab);
    if (!errors_.isEmpty()) QFAIL(qPrintable(errors_.join('|')));
    Type(margin);
    Key(Qt::Key_Tab);
    QCOMPARE(errors_, QStringList{message});
    QCOMPARE(Focused(), Field("MarginEdit"));
    QCOMPARE(Field("MarginEdit")->selectedText(), marginAfter);
    QCOMPARE(Text("RetailEdit"), QString());
    QCOMPARE(window_->State.LastEnteredField, 2);
  }

  void clearKeepsTheFocusAndTheWarning() {
    Type(QStringLiteral("20"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    QVERIFY(Find("DiscountWarningLbl")->isVisibleTo(window_.get()));
    Type(QStringLiteral("5"));
    Click("ClearButton");
    QCOMPARE(Focused(), Field("RetailEditWGST"));
    for (const char* name :
         {"CostEdit", "MarginEdit", "MarkupEdit", "RetailEdit", "RetailEditWGST"})
      QCOMPARE(Text(name), QString());
    QCOMPARE(Caption("ProfitLbl"), QStringLiteral("Profit $0.00"));
    QCOMPARE(Caption("GSTLbl"), QStringLiteral("GST $0.00"));
    QVERIFY(Find("DiscountWarningLbl")->isVisibleTo(window_.get()));
    QCOMPARE(Find<TFramePanel>("Panel7")->Colour(), colour::Entered);
  }

  void changesAreTrimmedAndTheCaretGoesToTheEnd() {
    Type(QStringLiteral("1234"));
    Field("CostEdit")->setCursorPosition(2);
    Type(QStringLiteral("5"));
    QCOMPARE(Text("CostEdit"), QStringLiteral("12534"));
    QCOMPARE(Field("CostEdit")->cursorPosition(), 5);
    QGuiApplication::clipboard()->setText(QStringLiteral("  42\n"));
    Field("CostEdit")->selectAll();
    Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Text("CostEdit"), QStringLiteral("42"));
  }

  void formulaMenus_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("formula");
    QTest::newRow("Cost") << "CopyformulatoClipboard1"
                          << "round(retail *(100-Margin)*100)/10000";
    QTest::newRow("Margin") << "CopyformulatoClipboard2"
                            << "round(Retail-Cost)/Retail*100";
    QTest::newRow("Markup, unbalanced as it is") << "CopyformulatoClipboard3"
                                                 << "round(Retail-Cost)/Cost)*100";
    QTest::newRow("Retail") << "CopyformulatoClipboard4"
                            << "round(Cost/(100-Margin)*10000)/100";
    QTest::newRow("Retail incl. GST") << "CopyformulatoClipboard5"
                                      << "Retail*1.15";
  }
  void formulaMenus() {
    QFETCH(QString, item);
    QFETCH(QString, formula);
    window_->findChild<QAction*>(item)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), formula);
    QCOMPARE(Focused(), Field("CostEdit"));
  }

  void switchingPanelsCalculatesFirstAndKeepsEverything() {
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("50"));
    Click("ShowCalculatorBtn");
    QVERIFY(Find("Panel2")->isVisible());
    QVERIFY(!Find("Panel1")->isVisible());
    window_->Panel2->Calculator1->Press(ccClose);
    QVERIFY(Find("Panel1")->isVisible());
    QCOMPARE(Text("RetailEdit"), QStringLiteral("20.00"));
    QCOMPARE(Caption("ProfitLbl"), QStringLiteral("Profit $10.00"));

    Click("ShowMinutesCalculatorBtn");
    Click("ShowVarnokBtn");
    QCOMPARE(Text("RetailEdit"), QStringLiteral("20.00"));
    QCOMPARE(Text("MarginEdit"), QStringLiteral("50"));
    QVERIFY(errors_.isEmpty());
  }

  void aFailedLeaveCancelsTheSwitch() {
    Type(QStringLiteral("-"));
    Key(Qt::Key_Backspace);
    Type(QStringLiteral("5-"));
    Click("ShowMinutesCalculatorBtn");
    QCOMPARE(errors_, QStringList{QStringLiteral("\"5-\" is not a valid number")});
    QVERIFY(Find("Panel1")->isVisible());
    QVERIFY(!Find("Panel3")->isVisible());
    QCOMPARE(Focused(), Field("CostEdit"));
    QCOMPARE(Field("CostEdit")->selectedText(), QStringLiteral("5-"));
  }
};

QTEST_MAIN(CalcMarginTest)
#include "calcmargin_test.moc"
