// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a person uses it: typing, Tab and Enter, leaving fields,
// errors, Clear, the formula menus and the panel switches.
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QLabel>

#include "colours.h"
#include "windowtest.h"

using namespace varnok;

// Drives the main window with simulated keys and clicks, then compares field texts, captions,
// focus, frame colours and the messages recorded in errors_. Qt Test runs the private slots as
// tests and calls init and cleanup around each test and each data row, so figures never carry over
// from one row to the next. A slot ending in _data fills the table that its namesake reads with
// QFETCH. Typed keys go to whichever widget has the focus, so the order of Tab presses and clicks
// decides which field a figure lands in.
class CalcMarginTest : public WindowTest {
  Q_OBJECT

 private:
  TNumberEdit* Field(const char* name) const { return Find<TNumberEdit>(name); }
  QString Caption(const char* name) const { return Find<QLabel>(name)->text(); }
  // Keys replace a selection and otherwise go in at the caret. Tab selects the text of the field
  // it enters, as typicalUse checks, so typing after a Tab overwrites the figure there.
  void Type(const QString& keys) { QTest::keyClicks(Focused(), keys); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused(), key, modifiers);
  }

 private Q_SLOTS:
  void init() { OpenWindow(); }
  void cleanup() { CloseWindow(); }

  void startsInCostWithEmptyFields() {
    QCOMPARE(Focused(), Field("CostEdit"));
    // Fields are numbered in Tab order: the tests here see 1 for Cost, 2 for Margin and 5 for
    // Retail incl. GST.
    QCOMPARE(window_->State.LastEnteredField, 1);
    QCOMPARE(window_->State.GST, Currency{11500});
    QCOMPARE(Find<TFramePanel>("Panel33")->Colour(), colour::Entered);
    QCOMPARE(Find<TFramePanel>("Panel4")->Colour(), colour::FrameWhite);
    for (const char* name :
         {"CostEdit", "MarginEdit", "MarkupEdit", "RetailEdit", "RetailEditWGST"})
      QCOMPARE(Text(name), QString());
    // These two open with 0 while the price fields open empty. The minutes tests depend on it when
    // they leave a field untouched.
    QCOMPARE(Text("ItemsQtyTb"), QStringLiteral("0"));
    QCOMPARE(Text("MinsFractionTb"), QStringLiteral("0"));
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Calculate Margin ")));
    QVERIFY(window_->windowTitle().contains(QStringLiteral("  (Build ")));
  }

  // Cost 10 and margin 40 give 10 / (100 - 40) * 10000, rounded to 1667, so Retail is 16.67.
  // Margin and markup are then worked back from that rounded price: 6.67 / 16.67 is 40.012 % and
  // 6.67 / 10 is 66.7 %. The typed 40 is therefore replaced. Retail incl. GST is 16.67 * 1.15,
  // shown as 19.17.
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
    // The selection has to cover the recalculated figure, so that the next key typed replaces it
    // whole.
    QCOMPARE(Field("MarkupEdit")->selectedText(), QStringLiteral("66.7"));
    QVERIFY(errors_.isEmpty());
  }

  void focusOrder_data() {
    // Key and modifiers travel through the table as plain ints and are cast back to the Qt types
    // in focusOrder.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("visited");
    // The walk starts in Cost, so a list that ends with CostEdit checks the full circle, including
    // the wrap from the last field.
    const QStringList forward = {"MarginEdit", "MarkupEdit", "RetailEdit", "RetailEditWGST",
                                 "CostEdit"};
    QTest::newRow("Tab goes round the five price fields")
        << int(Qt::Key_Tab) << int(Qt::NoModifier) << forward;
    QTest::newRow("Enter moves on as Tab does")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << forward;
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so the row sends that pair and
    // not Key_Tab.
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
    // A frame keeps the entered colour after its field is left. At the start only the Cost frame
    // has it; after a full round all five do.
    for (const char* frame : {"Panel33", "Panel4", "Panel5", "Panel6", "Panel7"})
      QCOMPARE(Find<TFramePanel>(frame)->Colour(), colour::Entered);
  }

  void minutesPanelTabOrder() {
    Click("ShowMinutesCalculatorBtn");
    QVERIFY(Find("Panel3")->isVisible());
    // Showing the panel enters no field, so the test has to place the focus itself before it can
    // follow the Tab order.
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
    // The exit check looks at the text of the field being left and fails before any calculation,
    // so the message quotes the text exactly as typed.
    QTest::newRow("two minus signs fail the exit check; nothing is calculated")
        << "10"
        << "--5"
        << "\"--5\" is not a valid number"
        << "--5";
    // Here the bad figure is in Cost, yet it only comes to light when Margin is left and both are
    // read. The reading puts a 0 in front of the text, which turns +5 into the 0+5 of the message.
    QTest::newRow("a leading plus passes the check but not the field reading")
        << "+5"
        << "50"
        << "'0+5' is not a valid floating point value"
        << "50";
    // Both figures are valid numbers, but Retail divides by 100 - Margin, which is 0 here.
    QTest::newRow("a margin of 100 divides by zero") << "5"
                                                     << "100"
                                                     << "Floating point division by zero"
                                                     << "100";
  }
  // Cost must be left without a message in all rows, so the single message expected later can only
  // come from leaving Margin. After it the focus is back in Margin with the typed text selected,
  // ready to be corrected, and Retail is still empty.
  void leavingErrors() {
    QFETCH(QString, cost);
    QFETCH(QString, margin);
    QFETCH(QString, message);
    QFETCH(QString, marginAfter);
    Type(cost);
    Key(Qt::Key_Tab);
    // Stops with the recorded messages in the test log; a plain check for emptiness would not say
    // which error came too early.
    if (!errors_.isEmpty()) QFAIL(qPrintable(errors_.join('|')));
    Type(margin);
    Key(Qt::Key_Tab);
    QCOMPARE(errors_, QStringList{message});
    QCOMPARE(Focused(), Field("MarginEdit"));
    QCOMPARE(Field("MarginEdit")->selectedText(), marginAfter);
    QCOMPARE(Text("RetailEdit"), QString());
    QCOMPARE(window_->State.LastEnteredField, 2);
  }

  // Three Tabs lead from Cost to Retail, where 10 is typed against a cost of 20. Selling below
  // cost brings up the warning as soon as Retail is left.
  void clearKeepsTheFocusAndTheWarning() {
    Type(QStringLiteral("20"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    QVERIFY(Find("DiscountWarningLbl")->isVisibleTo(window_.get()));
    // This figure is still being edited when Clear is clicked. Clear has to empty it too, without
    // moving the focus or taking the warning and the frame colour back.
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

  // The caret stands after 12 when the 5 is typed, which gives 12534. An ordinary line edit would
  // leave the caret at 3; this field moves it to the end, 5, after a change.
  void changesAreTrimmedAndTheCaretGoesToTheEnd() {
    Type(QStringLiteral("1234"));
    Field("CostEdit")->setCursorPosition(2);
    Type(QStringLiteral("5"));
    QCOMPARE(Text("CostEdit"), QStringLiteral("12534"));
    QCOMPARE(Field("CostEdit")->cursorPosition(), 5);
    // Blanks and a line break around a pasted number must not stay in the field.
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
    // The expected text is compared character for character, so the closing bracket without a
    // partner belongs to it.
    QTest::newRow("Markup, unbalanced as it is") << "CopyformulatoClipboard3"
                                                 << "round(Retail-Cost)/Cost)*100";
    QTest::newRow("Retail") << "CopyformulatoClipboard4"
                            << "round(Cost/(100-Margin)*10000)/100";
    QTest::newRow("Retail incl. GST") << "CopyformulatoClipboard5"
                                      << "Retail*1.15";
  }
  // Triggers the action directly, without opening a menu. The clipboard outlives a row, but the
  // five formulas differ, so text left by the previous row cannot pass for the expected one.
  // Copying must not move the focus out of Cost.
  void formulaMenus() {
    QFETCH(QString, item);
    QFETCH(QString, formula);
    window_->findChild<QAction*>(item)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), formula);
    QCOMPARE(Focused(), Field("CostEdit"));
  }

  // Margin is never left by Tab here. The switch itself has to leave the field and calculate: 10 /
  // (100 - 50) * 10000 / 100 is 20.00, with a profit of 10.00.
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

    // A second trip, through the minutes panel, starts with no new input and must leave the
    // figures as they are.
    Click("ShowMinutesCalculatorBtn");
    Click("ShowVarnokBtn");
    QCOMPARE(Text("RetailEdit"), QStringLiteral("20.00"));
    QCOMPARE(Text("MarginEdit"), QStringLiteral("50"));
    QVERIFY(errors_.isEmpty());
  }

  // Each route ends on a panel with no field entered on the way, so nothing
  // else changed either: the window itself holds the focus, or on the
  // calculator panel the calculator, which is no field.
  void aSwitchEntersNoField_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("panel");
    // focused is expected right after the steps, firstField after one further Tab.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("firstField");
    // A step names a control to click; "key N" clicks the calculator's key N.
    QTest::newRow("margin to minutes from Cost")
        << QStringList{"ShowMinutesCalculatorBtn"} << "Panel3"
        << "CalcMargin"
        << "MinsTb";
    QTest::newRow("calculator back to margin after a key click")
        << QStringList{"ShowCalculatorBtn", "key 7", "key <<"} << "Panel1"
        << "CalcMargin"
        << "CostEdit";
    QTest::newRow("minutes to margin from Mins per Item")
        << QStringList{"ShowMinutesCalculatorBtn", "ItemsMinsTb", "ShowVarnokBtn"} << "Panel1"
        << "CalcMargin"
        << "CostEdit";
    QTest::newRow("margin to calculator from Cost") << QStringList{"ShowCalculatorBtn"} << "Panel2"
                                                    << "Calculator1"
                                                    << "Calculator1";
    QTest::newRow("minutes to calculator from Total Mins")
        << QStringList{"ShowMinutesCalculatorBtn", "MinsTb", "ShowCalculatorBtn2"} << "Panel2"
        << "Calculator1"
        << "Calculator1";
    QTest::newRow("calculator to margin, then to minutes")
        << QStringList{"ShowCalculatorBtn", "key 7", "key <<", "ShowMinutesCalculatorBtn"}
        << "Panel3"
        << "CalcMargin"
        << "MinsTb";
  }

  void aSwitchEntersNoField() {
    QFETCH(QStringList, steps);
    QFETCH(QString, panel);
    QFETCH(QString, focused);
    QFETCH(QString, firstField);
    // The colours before the first step are the reference: a frame that changes by the end shows
    // that a field was entered on the way.
    const auto frames = window_->findChildren<TFramePanel*>();
    QList<QColor> colours;
    for (const TFramePanel* frame : frames) colours << frame->Colour();

    for (const QString& step : steps) {
      if (step.startsWith(QStringLiteral("key "))) {
        // Drops the four characters of "key ", so "key <<" looks for the button with the caption
        // <<.
        const QString caption = step.mid(4);
        QAbstractButton* key = nullptr;
        for (QAbstractButton* candidate :
             window_->Panel2->Calculator1->findChildren<QAbstractButton*>())
          if (candidate->text() == caption) key = candidate;
        QVERIFY2(key != nullptr, qPrintable(step));
        QTest::mouseClick(key, Qt::LeftButton);
      } else if (step.endsWith(QStringLiteral("Tb"))) {
        QTest::mouseClick(Find(step.toLatin1().constData()), Qt::LeftButton);
        // Clicking a field does enter it and may colour its frame, so the reference is taken again
        // and only the later switches are judged.
        for (int i = 0; i < frames.size(); ++i) colours[i] = frames[i]->Colour();
      } else {
        Click(step.toLatin1().constData());
      }
    }

    QVERIFY(Find(panel.toLatin1().constData())->isVisible());
    QCOMPARE(Focused()->objectName(), focused);
    QCOMPARE(window_->State.LastEnteredField, 1);
    // Compared frame by frame, so that a failure names the frame that changed.
    for (int i = 0; i < frames.size(); ++i)
      QVERIFY2(frames[i]->Colour() == colours[i], qPrintable(frames[i]->objectName()));
    QVERIFY(errors_.isEmpty());

    // The first Tab enters the shown panel's first field; the calculator keeps it.
    QTest::keyClick(Focused(), Qt::Key_Tab);
    QCOMPARE(Focused(), Find(firstField.toLatin1().constData()));
  }

  // Coming back from the calculator must not enter Cost: entering it and then
  // clicking into Margin would recalculate with Cost as the last entered field.
  void comingBackFromTheCalculatorKeepsTheFigures() {
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("40"));
    // The second of these Tabs leaves Markup and the third leaves Retail, which brings the focus
    // to Retail incl. GST with 19.17 in it.
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Tab);
    QCOMPARE(Focused(), Field("RetailEditWGST"));
    Click("ShowCalculatorBtn");
    // Leaving Retail incl. GST calculates backwards: 19.17 / 1.15 is 16.6696 to four decimals. The
    // margin is then 6.6696 / 16.6696, or 40.0106 %, and the markup 66.696 %.
    QCOMPARE(Text("MarginEdit"), QStringLiteral("40.0106"));
    QCOMPARE(Text("MarkupEdit"), QStringLiteral("66.696"));
    QTest::mouseClick(window_->Panel2->Calculator1->Key(cc7), Qt::LeftButton);
    QCOMPARE(Focused(), window_->Panel2->Calculator1);
    QTest::mouseClick(window_->Panel2->Calculator1->Key(ccClose), Qt::LeftButton);

    QVERIFY(window_->Panel1->isVisible());
    QCOMPARE(window_->State.LastEnteredField, 5);
    QCOMPARE(Field("CostEdit")->selectedText(), QString());
    // The keys are sent to the window itself, which holds the focus after the return. Had Cost
    // been entered, they would not be harmless, so its text must stay 10.00.
    QTest::keyClicks(window_.get(), QStringLiteral("99"));
    QCOMPARE(Text("CostEdit"), QStringLiteral("10.00"));

    // Entering Margin sets the last entered field to 2 but must not recalculate: margin and markup
    // keep the figures worked out from the GST price.
    QTest::mouseClick(Field("MarginEdit"), Qt::LeftButton);
    QCOMPARE(Focused(), Field("MarginEdit"));
    QCOMPARE(window_->State.LastEnteredField, 2);
    QCOMPARE(Text("MarginEdit"), QStringLiteral("40.0106"));
    QCOMPARE(Text("MarkupEdit"), QStringLiteral("66.696"));
    QVERIFY(errors_.isEmpty());
  }

  // The exit check runs before the panels change, so a bad figure leaves the margin panel showing
  // with the text selected in its field.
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

// Supplies main with a Qt application. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(CalcMarginTest)
#include "calcmargin_test.moc"
