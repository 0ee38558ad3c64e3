// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pocketcalculator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>

#include "beep.h"

using namespace Qt::StringLiterals;
using varnok::TCalculatorButton;
using varnok::TPocketCalculator;

namespace {

// Starts from default settings and replaces one field. The separator is stored as its UTF-16 code
// unit, so u',' arrives as 44.
varnok::TFormatSettings WithSeparator(QChar separator) {
  varnok::TFormatSettings settings;
  settings.DecimalSeparator = separator.unicode();
  return settings;
}

// Types a script into the widget: one-character tokens are typed as that
// character, the others name a key ("Enter", "Back", "Ctrl+C").
void Type(QWidget* widget, const QString& script) {
  // Built once, on the first call. The modifiers matter: KeypadModifier tells the keypad's Enter
  // from Return, and Backtab carries Shift because that is how Qt delivers Shift+Tab.
  static const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named = {
      {u"Enter"_s, {Qt::Key_Enter, Qt::KeypadModifier}},
      {u"Return"_s, {Qt::Key_Return, Qt::NoModifier}},
      {u"Back"_s, {Qt::Key_Backspace, Qt::NoModifier}},
      {u"Del"_s, {Qt::Key_Delete, Qt::NoModifier}},
      {u"Esc"_s, {Qt::Key_Escape, Qt::NoModifier}},
      {u"Tab"_s, {Qt::Key_Tab, Qt::NoModifier}},
      {u"Backtab"_s, {Qt::Key_Backtab, Qt::ShiftModifier}},
      {u"Ctrl+C"_s, {Qt::Key_C, Qt::ControlModifier}},
      {u"Ctrl+V"_s, {Qt::Key_V, Qt::ControlModifier}}};
  // Skipping empty parts lets an empty script type nothing, which the paste rows without earlier
  // input rely on.
  for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
    if (token.size() == 1) {
      // toLatin1 gives 0 for a character outside Latin-1, so one-character tokens have to stay
      // within that set.
      QTest::keyClick(widget, token[0].toLatin1());
    } else {
      // at() throws for a name the map lacks, so a misspelt key name stops the test instead of
      // being passed over.
      const auto& [key, modifiers] = named.at(token);
      QTest::keyClick(widget, key, modifiers);
    }
  }
}

}  // namespace

// Drives the calculator widget through typed scripts, mouse clicks and direct calls, then compares
// its display, formula, raised button codes and beeps with expected values. QtTest runs init
// before and cleanup after each test function and each data row, so rows share no state. A test
// gets its widget from Make, which also wires the recording of codes. Slots ending in _data fill
// the table whose columns the slot of the same name fetches.
class TPocketCalculatorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void keyboard_data();
  void keyboard();
  void clicks();
  void tabStaysOnTheCalculator_data();
  void tabStaysOnTheCalculator();
  void clickingAKeyFocusesTheCalculator();
  void errorMarkBlocksAllButC();
  void copy_data();
  void copy();
  void copyReplacesEverythingOnTheClipboard();
  void paste_data();
  void paste();
  void pasteWithoutTextChangesNothing_data();
  void pasteWithoutTextChangesNothing();
  void memoryColumn();
  void memoryKeysGreyWhileMemoryIsZero();
  void captionColours_data();
  void captionColours();
  void decimalKeyFollowsTheSettings();
  void longFormulaShowsItsEnd();
  void accessibleTexts();
  void rightClickOnAKeyAsksTheCalculatorForItsMenu();

 private:
  TPocketCalculator* Make(QChar separator = u'.');
  // Codes from buttonPressed in the order raised, kept as plain ints so that rows can list
  // numbers. Tests clear it after their set-up typing to see just what the next step raises.
  QList<int> codes_;
  // Counts calls of the beep that init installs. A refused key shows up here and not in codes_.
  int beeps_ = 0;
  // Owns the calculator and the fields beside it. The pointer Make returns is valid until this is
  // reset or replaced.
  std::unique_ptr<QWidget> window_;
};

// Builds a new window around one calculator and returns a pointer the window owns. A second call
// within a test destroys the earlier window, so older calculator pointers must not be used after
// it.
TPocketCalculator* TPocketCalculatorTest::Make(QChar separator) {
  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  // A line edit above and another below give Tab and Shift+Tab somewhere to go. Without them the
  // focus would stay on the calculator whatever it did with those keys.
  layout->addWidget(new QLineEdit(window_.get()));
  auto* calculator = new TPocketCalculator(WithSeparator(separator), window_.get());
  // A fixed size keeps the layout from stretching the widget, so the checks on key places and on
  // the shortened formula always work at the same width.
  calculator->setFixedSize(293, 311);
  layout->addWidget(calculator);
  layout->addWidget(new QLineEdit(window_.get()));
  connect(calculator, &TPocketCalculator::buttonPressed, this,
          [this](TCalculatorButton button) { codes_.append(button); });
  window_->show();
  window_->activateWindow();
  // If the window is not active yet, Qt remembers this widget and focuses it on activation. Tests
  // that read the application's focus widget therefore wait for the window first.
  calculator->setFocus();
  return calculator;
}

void TPocketCalculatorTest::init() {
  codes_.clear();
  beeps_ = 0;
  varnok::SetBeepForTesting([this] { ++beeps_; });
  // The clipboard outlives a single test, so text left by an earlier row could otherwise satisfy a
  // copy check.
  QGuiApplication::clipboard()->clear();
}

// Runs after a failed test too. The window goes first, so no calculator of this test is left when
// the counting beep is taken away.
void TPocketCalculatorTest::cleanup() {
  window_.reset();
  varnok::SetBeepForTesting(nullptr);
}

// Codes are written as numbers, so renumbering the buttons fails here. A digit's code is 8 plus
// the digit: "1 2 0" gives 9, 10, 8.
void TPocketCalculatorTest::keyboard_data() {
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("display");
  QTest::addColumn<QList<int>>("codes");
  QTest::newRow("digits") << QChar(u'.') << u"1 2 0"_s << u"120"_s << QList<int>{9, 10, 8};
  QTest::newRow("point") << QChar(u'.') << u"1 . 5"_s << u"1.5"_s << QList<int>{9, 18, 13};
  // Evaluation runs from left to right without precedence: 7 * 3 = 21, less 1 is 20, divided by 4
  // is 5, plus 1 is 6. Usual precedence would give 21.75.
  QTest::newRow("operators") << QChar(u'.') << u"7 * 3 - 1 / 4 + 1 ="_s << u"6"_s
                             << QList<int>{15, 6, 11, 5, 9, 7, 12, 4, 9, 19};
  QTest::newRow("keypad Enter is =")
      << QChar(u'.') << u"7 + 3 Enter"_s << u"10"_s << QList<int>{15, 4, 11, 19};
  QTest::newRow("Return is =") << QChar(u'.') << u"7 + 3 Return"_s << u"10"_s
                               << QList<int>{15, 4, 11, 19};
  // The percentage is taken of the left operand: 10 % of 50 is 5, and 50 + 5 is 55. Reading it as
  // 0.1 would give 50.1.
  QTest::newRow("percent") << QChar(u'.') << u"5 0 + 1 0 % ="_s << u"55"_s
                           << QList<int>{13, 8, 4, 9, 8, 22, 19};
  QTest::newRow("Backspace is BSp")
      << QChar(u'.') << u"1 2 Back"_s << u"1"_s << QList<int>{9, 10, 1};
  // CE drops just the entry 5, so the pending 7 + meets the 3 and gives 10. In the next row C
  // drops the whole sum and the 3 stands alone.
  QTest::newRow("Delete is CE") << QChar(u'.') << u"7 + 5 Del 3 ="_s << u"10"_s
                                << QList<int>{15, 4, 13, 2, 11, 19};
  QTest::newRow("Esc is C") << QChar(u'.') << u"7 + 5 Esc 3 ="_s << u"3"_s
                            << QList<int>{15, 4, 13, 3, 11, 19};
  QTest::newRow("comma is no key under a point")
      << QChar(u'.') << u"1 , 5"_s << u"15"_s << QList<int>{9, 13};
  QTest::newRow("letters are no keys")
      << QChar(u'.') << u"1 a x 2"_s << u"12"_s << QList<int>{9, 10};
  // The second point is refused, so code 18 appears once although the key was typed twice.
  QTest::newRow("refused key raises nothing")
      << QChar(u'.') << u"1 . . 5"_s << u"1.5"_s << QList<int>{9, 18, 13};
  QTest::newRow("comma locale: comma")
      << QChar(u',') << u"1 , 5"_s << u"1,5"_s << QList<int>{9, 18, 13};
  // The rule is not symmetrical: with a comma as separator a typed point enters the comma, while
  // with a point a typed comma is ignored.
  QTest::newRow("comma locale: point")
      << QChar(u',') << u"1 . 5"_s << u"1,5"_s << QList<int>{9, 18, 13};
}

void TPocketCalculatorTest::keyboard() {
  QFETCH(QChar, separator);
  QFETCH(QString, script);
  QFETCH(QString, display);
  QFETCH(QList<int>, codes);
  auto* calculator = Make(separator);
  Type(calculator, script);
  // DisplayText ends in one blank after the number, so rows can give the bare number and the blank
  // is added here.
  QCOMPARE(calculator->DisplayText(), display + u' ');
  QCOMPARE(codes_, codes);
}

void TPocketCalculatorTest::clicks() {
  auto* calculator = Make();
  for (const TCalculatorButton button :
       {varnok::cc7, varnok::ccAdd, varnok::cc3, varnok::ccEqual, varnok::ccSqrt}) {
    QTest::mouseClick(calculator->Key(button), Qt::LeftButton);
  }
  // 7 + 3 = 10, and its square root is shown to 15 significant digits. The formula keeps growing
  // after the equals sign, so Sqrt follows the finished sum.
  QCOMPARE(calculator->DisplayText(), u"3.16227766016838 "_s);
  QCOMPARE(calculator->FormulaText(), u"7 + 3 = Sqrt"_s);
  QCOMPARE(codes_, (QList<int>{15, 4, 11, 19, 23}));
}

void TPocketCalculatorTest::tabStaysOnTheCalculator_data() {
  QTest::addColumn<QString>("key");
  QTest::newRow("Tab") << u"Tab"_s;
  QTest::newRow("Shift+Tab") << u"Backtab"_s;
}

void TPocketCalculatorTest::tabStaysOnTheCalculator() {
  QFETCH(QString, key);
  auto* calculator = Make();
  // QApplication::focusWidget is meaningful once the window is active. The first comparison
  // settles the starting point, so the second shows that the key left the focus alone.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QCOMPARE(QApplication::focusWidget(), calculator);
  Type(calculator, key);
  QCOMPARE(QApplication::focusWidget(), calculator);
  QVERIFY(codes_.isEmpty());
}

void TPocketCalculatorTest::clickingAKeyFocusesTheCalculator() {
  auto* calculator = Make();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  auto* edit = window_->findChild<QLineEdit*>();
  // Moves the focus away first, so the click on 4 has to bring it back to the calculator.
  edit->setFocus();
  QTest::mouseClick(calculator->Key(varnok::cc4), Qt::LeftButton);
  QCOMPARE(QApplication::focusWidget(), calculator);
  // With NoFocus a key cannot take the focus itself, by mouse or by Tab, so key presses keep
  // reaching the calculator.
  for (const auto& key : calculator->findChildren<QAbstractButton*>()) {
    QCOMPARE(key->focusPolicy(), Qt::NoFocus);
  }
}

void TPocketCalculatorTest::errorMarkBlocksAllButC() {
  auto* calculator = Make();
  // Dividing by zero puts up the error mark and beeps once. That beep is the base for the counts
  // below.
  Type(calculator, u"1 / 0 ="_s);
  QCOMPARE(calculator->DisplayText(), u"****** "_s);
  QCOMPARE(beeps_, 1);
  codes_.clear();
  QTest::mouseClick(calculator->Key(varnok::ccClose), Qt::LeftButton);
  Type(calculator, u"5 Back Del"_s);
  // One beep from the division plus four refused inputs, namely the clicked ccClose and the typed
  // 5, Back and Del, makes 5.
  QCOMPARE(beeps_, 5);
  QVERIFY(codes_.isEmpty());
  // The memory toggle still works under the error mark: the column opens without a beep. Its code
  // is held back, though, while memoryColumn shows it raised in normal use.
  QTest::mouseClick(calculator->Key(varnok::ccMToggle), Qt::LeftButton);
  QVERIFY(calculator->ShowMemoryButtons());
  QCOMPARE(beeps_, 5);
  QVERIFY(codes_.isEmpty());
  QCOMPARE(calculator->DisplayText(), u"****** "_s);

  Type(calculator, u"Esc"_s);
  QCOMPARE(calculator->DisplayText(), u"0 "_s);
  // The same button that was refused above is reported again once Esc has cleared the error.
  QTest::mouseClick(calculator->Key(varnok::ccClose), Qt::LeftButton);
  QCOMPARE(codes_, (QList<int>{varnok::ccClear, varnok::ccClose}));
}

void TPocketCalculatorTest::copy_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("copied");
  QTest::newRow("number") << u"1 2 . 5"_s << u"12.5"_s;
  QTest::newRow("negative result") << u"2 - 5 ="_s << u"-3"_s;
  QTest::newRow("error mark") << u"1 / 0 ="_s << u"******"_s;
}

void TPocketCalculatorTest::copy() {
  QFETCH(QString, script);
  QFETCH(QString, copied);
  auto* calculator = Make();
  Type(calculator, script);
  calculator->CopyToClipboard();
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);

  // Emptying the clipboard between the two routes keeps the text of the direct call from passing
  // for the result of Ctrl+C.
  QGuiApplication::clipboard()->clear();
  codes_.clear();
  Type(calculator, u"Ctrl+C"_s);
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  // Ctrl+C must copy without pressing a calculator key.
  QVERIFY(codes_.isEmpty());
}

void TPocketCalculatorTest::copyReplacesEverythingOnTheClipboard() {
  auto* calculator = Make();
  auto* data = new QMimeData;
  data->setHtml(u"<b>old</b>"_s);
  data->setText(u"old"_s);
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  Type(calculator, u"7"_s);
  calculator->CopyToClipboard();
  QCOMPARE(QGuiApplication::clipboard()->text(), u"7"_s);
  // Leftover HTML would let a program that prefers rich text paste the old content although the
  // plain text is new.
  QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
}

void TPocketCalculatorTest::paste_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("display");
  QTest::addColumn<QList<int>>("codes");
  // Pasted characters act as key presses: "12+3=" raises 9, 10, 4, 11, 19 and shows 15.
  QTest::newRow("calculation") << QString() << u"12+3="_s << u"15"_s
                               << QList<int>{9, 10, 4, 11, 19};
  QTest::newRow("dollar sign skipped")
      << QString() << u"$19.99"_s << u"19.99"_s << QList<int>{9, 17, 18, 17, 17};
  QTest::newRow("error mark cleared") << u"1 / 0 ="_s << u"4"_s << u"4"_s << QList<int>{12};
  // Pasting text clears the calculation even if none of it can be used: the pending 7 + is gone
  // and 0 is shown. Neither this row nor the error row reports a code for the clearing.
  QTest::newRow("nothing accepted") << u"7 +"_s << u"abc"_s << u"0"_s << QList<int>{};
}

void TPocketCalculatorTest::paste() {
  QFETCH(QString, before);
  QFETCH(QString, clipboard);
  QFETCH(QString, display);
  QFETCH(QList<int>, codes);
  // Runs the row through the method and then through Ctrl+V. Make gives the second pass a fresh
  // calculator, while codes_ carries over and is cleared after the set-up typing.
  for (const bool byKey : {false, true}) {
    auto* calculator = Make();
    Type(calculator, before);
    codes_.clear();
    QGuiApplication::clipboard()->setText(clipboard);
    if (byKey) {
      Type(calculator, u"Ctrl+V"_s);
    } else {
      calculator->PasteFromClipboard();
    }
    QCOMPARE(calculator->DisplayText(), display + u' ');
    QCOMPARE(codes_, codes);
  }
}

void TPocketCalculatorTest::pasteWithoutTextChangesNothing_data() {
  QTest::addColumn<bool>("empty");
  QTest::newRow("empty text") << true;
  QTest::newRow("no text") << false;
}

void TPocketCalculatorTest::pasteWithoutTextChangesNothing() {
  QFETCH(bool, empty);
  auto* calculator = Make();
  Type(calculator, u"7 + 2"_s);
  codes_.clear();
  if (empty) {
    QGuiApplication::clipboard()->setText(QString());
  } else {
    auto* data = new QMimeData;
    // The bytes would read as the number 12 if taken for text, so this shows that the clipboard's
    // format decides.
    data->setData(u"application/octet-stream"_s, "12");
    QGuiApplication::clipboard()->setMimeData(data);
  }
  calculator->PasteFromClipboard();
  QCOMPARE(calculator->DisplayText(), u"2 "_s);
  QVERIFY(codes_.isEmpty());
  // The display alone would not reveal a lost addition. Getting 9 from the equals key proves that
  // 7 + was still pending.
  Type(calculator, u"="_s);
  QCOMPARE(calculator->DisplayText(), u"9 "_s);
  QCOMPARE(calculator->FormulaText(), u"7 + 2 ="_s);
}

void TPocketCalculatorTest::memoryColumn() {
  auto* calculator = Make();
  const TCalculatorButton memoryKeys[] = {varnok::ccMemClear, varnok::ccMemRecall,
                                          varnok::ccMemStore, varnok::ccMemAdd, varnok::ccMemSub};
  // Checks one state of the column completely and is called again after each change. It returns
  // void because the QtTest macros contain a bare return.
  auto check = [&](bool shown) {
    QCOMPARE(calculator->ShowMemoryButtons(), shown);
    QList<QRect> places;
    for (auto* key : calculator->findChildren<QAbstractButton*>()) {
      if (!key->isVisible()) continue;
      QVERIFY(calculator->rect().contains(key->geometry()));
      // Comparing a key with those collected before it covers each visible pair once.
      for (const QRect& other : places) QVERIFY(!other.intersects(key->geometry()));
      places.append(key->geometry());
    }
    // The five memory keys make the difference between 25 and 30.
    QCOMPARE(places.size(), shown ? 30 : 25);
    for (const TCalculatorButton button : memoryKeys) {
      QCOMPARE(calculator->Key(button)->isVisible(), shown);
    }
    // Five columns or six, the keypad lines up with the display's edges.
    int right = 0;
    for (const QRect& place : places) right = std::max(right, place.right());
    QCOMPARE(right, calculator->findChild<QLabel*>(u"Display"_s)->geometry().right());
  };
  check(false);
  QTest::mouseClick(calculator->Key(varnok::ccMToggle), Qt::LeftButton);
  check(true);
  QTest::mouseClick(calculator->Key(varnok::ccMemStore), Qt::LeftButton);
  // Exactly two codes, in click order: the toggle is reported like any other key here.
  QCOMPARE(codes_, (QList<int>{varnok::ccMToggle, varnok::ccMemStore}));
  QTest::mouseClick(calculator->Key(varnok::ccMToggle), Qt::LeftButton);
  check(false);
  // The setter must lead to the same arrangement as the toggle key.
  calculator->SetShowMemoryButtons(true);
  check(true);
}

void TPocketCalculatorTest::memoryKeysGreyWhileMemoryIsZero() {
  auto* calculator = Make();
  calculator->SetShowMemoryButtons(true);
  auto colourOf = [&](TCalculatorButton button) {
    return calculator->Key(button)->palette().color(QPalette::ButtonText);
  };
  const QColor grey(0x808080);
  const QColor navy(0x000080);
  QCOMPARE(colourOf(varnok::ccMemClear), grey);
  QCOMPARE(colourOf(varnok::ccMemRecall), grey);
  // Storing makes sense with an empty memory, so this key keeps its colour while clear and recall
  // are grey.
  QCOMPARE(colourOf(varnok::ccMemStore), navy);
  Type(calculator, u"5"_s);
  QTest::mouseClick(calculator->Key(varnok::ccMemAdd), Qt::LeftButton);
  QCOMPARE(colourOf(varnok::ccMemClear), navy);
  QCOMPARE(colourOf(varnok::ccMemRecall), navy);
  // The display still holds 5, so adding it made the memory 5 and subtracting it brings back 0,
  // which greys both keys again.
  QTest::mouseClick(calculator->Key(varnok::ccMemSub), Qt::LeftButton);
  QCOMPARE(colourOf(varnok::ccMemClear), grey);
  QCOMPARE(colourOf(varnok::ccMemRecall), grey);
}

void TPocketCalculatorTest::captionColours_data() {
  // The button travels as an int and is cast back in the test.
  QTest::addColumn<int>("button");
  QTest::addColumn<QColor>("colour");
  const QColor maroon(0x800000), blue(0x0000FF), green(0x008000), navy(0x000080);
  QTest::newRow("BSp") << int(varnok::ccBack) << maroon;
  QTest::newRow("CE") << int(varnok::ccClearEntry) << maroon;
  QTest::newRow("C") << int(varnok::ccClear) << maroon;
  QTest::newRow("/") << int(varnok::ccDiv) << blue;
  QTest::newRow("=") << int(varnok::ccEqual) << blue;
  QTest::newRow("1/x") << int(varnok::ccInvert) << green;
  QTest::newRow("+/-") << int(varnok::ccChangeSign) << green;
  QTest::newRow("%") << int(varnok::ccPercent) << green;
  QTest::newRow("Sqrt") << int(varnok::ccSqrt) << green;
  QTest::newRow("0") << int(varnok::cc0) << navy;
  QTest::newRow("decimal") << int(varnok::ccDecimal) << navy;
  QTest::newRow("M+") << int(varnok::ccMemAdd) << navy;
  QTest::newRow("<<") << int(varnok::ccClose) << navy;
  QTest::newRow("M") << int(varnok::ccMToggle) << navy;
}

void TPocketCalculatorTest::captionColours() {
  QFETCH(int, button);
  QFETCH(QColor, colour);
  auto* calculator = Make();
  QCOMPARE(calculator->Key(static_cast<TCalculatorButton>(button))
               ->palette()
               .color(QPalette::ButtonText),
           colour);
}

void TPocketCalculatorTest::decimalKeyFollowsTheSettings() {
  auto* calculator = Make(u',');
  QCOMPARE(calculator->Key(varnok::ccDecimal)->text(), u","_s);
  Type(calculator, u"1 ,"_s);
  calculator->setSettings(WithSeparator(u'.'));
  QCOMPARE(calculator->Key(varnok::ccDecimal)->text(), u"."_s);
  // The entry in progress is rewritten too: "1," becomes "1." when the settings change.
  QCOMPARE(calculator->DisplayText(), u"1. "_s);
  Type(calculator, u", 5"_s);
  // The 1 and the first comma gave two codes and the 5 gives the third. The second comma adds
  // none.
  QCOMPARE(codes_.size(), 3);
  // A comma is no key any more.
  QCOMPARE(calculator->DisplayText(), u"1.5 "_s);
}

void TPocketCalculatorTest::longFormulaShowsItsEnd() {
  auto* calculator = Make();
  // Forty times "1 +" makes a formula far too wide for the label at the size Make sets.
  for (int i = 0; i < 40; ++i) Type(calculator, u"1 +"_s);
  Type(calculator, u"2 ="_s);
  const QString shown = calculator->findChild<QLabel*>(u"Formula"_s)->text();
  QVERIFY2(shown.startsWith(u'…'), qPrintable(shown));
  QVERIFY2(shown.endsWith(u"+ 2 ="_s), qPrintable(shown));
  // Shortening affects the label alone. FormulaText still begins with the first terms.
  QVERIFY(calculator->FormulaText().startsWith(u"1 + 1 +"_s));
}

void TPocketCalculatorTest::accessibleTexts() {
  auto* calculator = Make();
  // Relies on the codes from ccBack to ccMToggle having no gaps. A new button within that range
  // needs a key, or the null check below fails.
  for (int code = varnok::ccBack; code <= varnok::ccMToggle; ++code) {
    const auto button = static_cast<TCalculatorButton>(code);
    auto* key = calculator->Key(button);
    QVERIFY(key);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(key);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), key->text());
  }
  Type(calculator, u"4 2"_s);
  auto* display = calculator->findChild<QLabel*>(u"Display"_s);
  QVERIFY(QAccessible::queryAccessibleInterface(display)->text(QAccessible::Name).contains(u"42"));
  // The description is the bare number, without the blank that DisplayText appends.
  QCOMPARE(QAccessible::queryAccessibleInterface(calculator)->text(QAccessible::Description),
           u"42"_s);
}

void TPocketCalculatorTest::rightClickOnAKeyAsksTheCalculatorForItsMenu() {
  auto* calculator = Make();
  calculator->setContextMenuPolicy(Qt::CustomContextMenu);
  QList<QPoint> asked;
  connect(calculator, &QWidget::customContextMenuRequested, this,
          [&asked](const QPoint& at) { asked.append(at); });
  auto* key = calculator->Key(varnok::cc5);
  QTest::mouseClick(key, Qt::RightButton);
  // QTest::mouseClick sends press and release but no context menu event, so one is sent by hand at
  // (3, 4) within the key.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 4), key->mapToGlobal(QPoint(3, 4)));
  QApplication::sendEvent(key, &event);
  // One request is expected, with the point translated from the key's coordinates to the
  // calculator's.
  QCOMPARE(asked, QList<QPoint>{key->mapTo(calculator, QPoint(3, 4))});
  // The right click must not count as pressing 5.
  QVERIFY(codes_.isEmpty());
  QCOMPARE(calculator->DisplayText(), u"0 "_s);
}

// Supplies a main that creates the QApplication which widgets need before any test runs.
QTEST_MAIN(TPocketCalculatorTest)
#include "pocketcalculator_test.moc"
