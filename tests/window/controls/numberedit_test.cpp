// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numberedit.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <map>
#include <memory>

#include "beep.h"
#include "errordisplay.h"
#include "errors.h"

using namespace Qt::StringLiterals;
using varnok::TNumberEdit;

namespace {

// Replaces the separator and leaves the other settings at their defaults, so rows that use it
// differ in nothing but the separator.
varnok::TFormatSettings WithSeparator(QChar separator) {
  varnok::TFormatSettings settings;
  settings.DecimalSeparator = separator.unicode();
  return settings;
}

// Types a keystroke script into the widget: one-character tokens are typed
// as that character, the others name a key ("Space", "Back", "Ctrl+Z").
void Type(QWidget* widget, const QString& script) {
  // Names for keys that a one-character token cannot express. "Space" is needed because the blank
  // already parts the tokens of a script.
  static const std::map<QString, Qt::Key> named = {
      {u"Space"_s, Qt::Key_Space}, {u"Esc"_s, Qt::Key_Escape}, {u"Back"_s, Qt::Key_Backspace},
      {u"Del"_s, Qt::Key_Delete},  {u"Left"_s, Qt::Key_Left},  {u"End"_s, Qt::Key_End},
      {u"Enter"_s, Qt::Key_Return}};
  // Empty parts are skipped, so an empty script types nothing and doubled blanks do no harm.
  for (QString token : script.split(u' ', Qt::SkipEmptyParts)) {
    if (token.size() == 1) {
      QTest::keyClick(widget, token[0].toLatin1());
      continue;
    }
    Qt::KeyboardModifiers modifiers;
    // Removing the five characters of "Ctrl+" leaves either one letter or a key name, which the
    // two branches below tell apart by length.
    if (token.startsWith(u"Ctrl+")) {
      modifiers = Qt::ControlModifier;
      token.remove(0, 5);
    }
    if (token.size() == 1) {
      // The key codes of the letters are consecutive, so "Ctrl+Z" gives Key_A + 25, which is
      // Key_Z. The letter in the script has to be a capital for this to hold.
      QTest::keyClick(widget, static_cast<Qt::Key>(Qt::Key_A + (token[0].unicode() - u'A')),
                      modifiers);
    } else {
      // at() throws for a name that is not in the table, so a misspelt token stops the test
      // instead of typing something else.
      QTest::keyClick(widget, named.at(token), modifiers);
    }
  }
}

}  // namespace

// Drives a number field through real key, mouse and focus events, between two neighbours in a
// shown window. For each slot init builds a new window with three fields and routes beeps and
// error messages into counters and a list, which cleanup undoes. Most slots call EnterField to get
// into the middle field with a known text, act on it, then compare text, focus, selection and the
// counts. The counts show whether the leaving sequence (trim, check, exit handler) ran, and
// whether a failure led to the field being entered again.
class TNumberEditTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void firstActivationEntersTheFirstField();
  void keyFilter_data();
  void keyFilter();
  void clipboardChords_data();
  void clipboardChords();
  void enterMovesOnLikeTab_data();
  void enterMovesOnLikeTab();
  void everyEntrySelectsAll_data();
  void everyEntrySelectsAll();
  void otherWindowOrPopupNeitherLeavesNorEnters_data();
  void otherWindowOrPopupNeitherLeavesNorEnters();
  void changedSignal_data();
  void changedSignal();
  void nestedWriteFromChanged();
  void trimmedText_data();
  void trimmedText();
  void exitCheck_data();
  void exitCheck();
  void failedLeaveKeepsTheFocus_data();
  void failedLeaveKeepsTheFocus();
  void exitHandlerErrorKeepsTheFocus();
  void leaveRunsTheSequenceOnce();
  void leaveReportsFailure();
  void realErrorBoxDuringFocusChange();
  void hiddenFieldReportsOnceAndLetsGo();
  void drawnInItsFace_data();
  void drawnInItsFace();

 private:
  void EnterField(const QString& text);

  // Owns the three fields below as its children. Their pointers are valid from init until cleanup
  // resets the window.
  std::unique_ptr<QWidget> window_;
  TNumberEdit* previous_ = nullptr;
  TNumberEdit* field_ = nullptr;
  TNumberEdit* next_ = nullptr;
  // Counts per field. Indexing a field without an entry yields 0, so a test can read a count for a
  // field where nothing happened.
  std::map<const TNumberEdit*, int> entered_;
  std::map<const TNumberEdit*, int> exits_;
  int beeps_ = 0;
  QStringList errors_;
};

// Runs before each test slot, and a failed check in here makes Qt Test skip that slot.
void TNumberEditTest::init() {
  beeps_ = 0;
  errors_.clear();
  entered_.clear();
  exits_.clear();
  varnok::SetBeepForTesting([this] { ++beeps_; });
  // Messages land in a list instead of a modal box, so a failing field does not block the test
  // until somebody clicks OK.
  varnok::SetErrorDisplayForTesting([this](const QString& message) { errors_ << message; });
  // The clipboard outlives a slot; rows that expect it empty depend on this.
  QGuiApplication::clipboard()->clear();

  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  // Tab order follows the order of creation, so Tab leads from previous_ to field_ to next_ and
  // from there back to previous_.
  for (TNumberEdit** edit : {&previous_, &field_, &next_}) {
    *edit = new TNumberEdit(window_.get());
    layout->addWidget(*edit);
    TNumberEdit* counted = *edit;
    connect(counted, &TNumberEdit::entered, this, [this, counted] { ++entered_[counted]; });
    // Setting another handler replaces this one, and the field's exits then no longer appear in
    // exits_.
    counted->setExitHandler([this, counted] { ++exits_[counted]; });
  }
  window_->show();
  // Without a window manager nothing activates a window that is only shown.
  window_->activateWindow();
  // Activation also puts the focus into the first field, so entered_ already holds one entry when
  // a test starts.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TNumberEditTest::cleanup() {
  // The window goes first, while the hooks are still in place, so that anything a field reports
  // while being destroyed would reach them and not the real box.
  window_.reset();
  varnok::SetBeepForTesting({});
  // An empty function brings the real message box back, which realErrorBoxDuringFocusChange makes
  // use of.
  varnok::SetErrorDisplayForTesting({});
}

// Puts text in the field and enters it by Tab from the previous field.
void TNumberEditTest::EnterField(const QString& text) {
  // The text is set before the entry, and entering selects all of it. A script therefore starts
  // with the whole text selected, and its first digit replaces that text.
  field_->setText(text);
  previous_->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(previous_, Qt::Key_Tab);
  QVERIFY(field_->hasFocus());
  // Resets the counts after the entry itself, so a later entered_[field_] of 1 means the field was
  // entered once more. Beeps and errors are not reset here.
  entered_.clear();
  exits_.clear();
}

void TNumberEditTest::firstActivationEntersTheFirstField() {
  // No test code has set a focus yet; activating the window in init has to be enough.
  QVERIFY(previous_->hasFocus());
  QCOMPARE(entered_[previous_], 1);
}

void TNumberEditTest::keyFilter_data() {
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("beeps");

  // Each row's start text is selected when the script begins, and the last column counts the
  // refused keys.
  QTest::newRow("digits") << QChar(u'.') << ""
                          << "0 1 2 3 4 5 6 7 8 9"
                          << "0123456789" << 0;
  QTest::newRow("second separator refused") << QChar(u'.') << ""
                                            << "1 . 5 ."
                                            << "1.5" << 1;
  QTest::newRow("comma typed as the separator") << QChar(u'.') << ""
                                                << "1 , 5"
                                                << "1.5" << 0;
  // The comma stands for the configured separator before the check for a second one, so after
  // "1.5" it is refused just as a dot would be.
  QTest::newRow("comma after a separator refused") << QChar(u'.') << ""
                                                   << "1 . 5 ,"
                                                   << "1.5" << 1;
  QTest::newRow("dot typed as a comma separator") << QChar(u',') << ""
                                                  << "1 . 5"
                                                  << "1,5" << 0;
  // The selection would be replaced, yet the whole text counts.
  QTest::newRow("separator refused while the selection holds it") << QChar(u'.') << "1.5"
                                                                  << "."
                                                                  << "1.5" << 1;
  QTest::newRow("digit replaces the selection") << QChar(u'.') << "1.5"
                                                << "7"
                                                << "7" << 0;
  // The filter judges signs and exponents character by character and lets "++--EeEe" through;
  // whether the text is a number is decided when the field is left.
  QTest::newRow("signs and exponents any number of times") << QChar(u'.') << ""
                                                           << "+ + - - E e E e"
                                                           << "++--EeEe" << 0;
  QTest::newRow("letter refused") << QChar(u'.') << ""
                                  << "1 a"
                                  << "1" << 1;
  QTest::newRow("blank refused") << QChar(u'.') << ""
                                 << "1 Space"
                                 << "1" << 1;
  // One beep for each of the five refused characters.
  QTest::newRow("punctuation refused") << QChar(u'.') << ""
                                       << "1 ; / * ( $"
                                       << "1" << 5;
  QTest::newRow("Escape refused") << QChar(u'.') << ""
                                  << "1 Esc"
                                  << "1" << 1;
  // A plain line edit would undo the typing here; the text has to stay "12".
  QTest::newRow("Ctrl+Z refused without undoing") << QChar(u'.') << ""
                                                  << "1 2 Ctrl+Z"
                                                  << "12" << 1;
  // Had Ctrl+A selected the "1", the following 2 would have replaced it and left "2" instead of
  // "12".
  QTest::newRow("Ctrl+A refused without selecting") << QChar(u'.') << ""
                                                    << "1 Ctrl+A 2"
                                                    << "12" << 1;
  // Ctrl+H types the backspace character.
  QTest::newRow("Ctrl+H deletes like backspace") << QChar(u'.') << ""
                                                 << "1 2 Ctrl+H"
                                                 << "1" << 0;
  // Return alone moves to the next field; with Ctrl it is refused and the focus stays, which the
  // last check of keyFilter covers.
  QTest::newRow("Ctrl+Enter refused") << QChar(u'.') << ""
                                      << "1 Ctrl+Enter"
                                      << "1" << 1;
  // In a plain line edit this chord deletes back to the start of the word, which would leave the
  // text empty.
  QTest::newRow("Ctrl+Backspace refused") << QChar(u'.') << ""
                                          << "1 2 Ctrl+Back"
                                          << "12" << 1;
  QTest::newRow("backspace deletes") << QChar(u'.') << ""
                                     << "1 2 Back"
                                     << "1" << 0;
  QTest::newRow("backspace deletes the selection") << QChar(u'.') << "1.5"
                                                   << "Back"
                                                   << "" << 0;
  // Left puts the caret between 1 and 3, so the 2 lands there and gives "123".
  QTest::newRow("caret keys move") << QChar(u'.') << ""
                                   << "1 3 Left 2"
                                   << "123" << 0;
  QTest::newRow("Delete deletes") << QChar(u'.') << ""
                                  << "1 2 Left Del"
                                  << "1" << 0;
}

void TNumberEditTest::keyFilter() {
  QFETCH(QChar, separator);
  QFETCH(QString, start);
  QFETCH(QString, script);
  QFETCH(QString, text);
  QFETCH(int, beeps);

  // Has to come before the typing, because the separator decides what a typed dot or comma
  // becomes.
  field_->setSettings(WithSeparator(separator));
  EnterField(start);
  Type(field_, script);

  QCOMPARE(field_->text(), text);
  QCOMPARE(beeps_, beeps);
  QVERIFY(field_->hasFocus());
}

void TNumberEditTest::clipboardChords_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("clipboardBefore");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("clipboardAfter");
  QTest::addColumn<int>("beeps");

  // Entering has selected "12", so the chord takes the whole text without a selecting key in the
  // script.
  QTest::newRow("cut the selection") << "12"
                                     << "old"
                                     << "Ctrl+X"
                                     << ""
                                     << "12" << 0;
  // End drops the selection made on entry. With nothing to cut the field beeps and the clipboard
  // keeps its old content.
  QTest::newRow("cut without a selection beeps") << "12"
                                                 << "old"
                                                 << "End Ctrl+X"
                                                 << "12"
                                                 << "old" << 1;
  QTest::newRow("copy the selection") << "12"
                                      << "old"
                                      << "Ctrl+C"
                                      << "12"
                                      << "12" << 0;
  QTest::newRow("copy without a selection beeps") << "12"
                                                  << "old"
                                                  << "End Ctrl+C"
                                                  << "12"
                                                  << "old" << 1;
  QTest::newRow("paste over the selection") << "12"
                                            << "7.5"
                                            << "Ctrl+V"
                                            << "7.5"
                                            << "7.5" << 0;
  QTest::newRow("paste with an empty clipboard beeps") << "12"
                                                       << ""
                                                       << "End Ctrl+V"
                                                       << "12"
                                                       << "" << 1;
  // Trimming after a change is the window's work; the field keeps what came.
  QTest::newRow("paste passes blanks and a line break") << ""
                                                        << "  12.5\n"
                                                        << "Ctrl+V"
                                                        << "  12.5\n"
                                                        << "  12.5\n"
                                                        << 0;
  // The filter on keystrokes does not apply to pasted text. Letters stay in the field until it is
  // left, where exitCheck expects them to be reported.
  QTest::newRow("paste passes letters") << ""
                                        << "abc"
                                        << "Ctrl+V"
                                        << "abc"
                                        << "abc" << 0;
}

void TNumberEditTest::clipboardChords() {
  QFETCH(QString, start);
  QFETCH(QString, clipboardBefore);
  QFETCH(QString, script);
  QFETCH(QString, text);
  QFETCH(QString, clipboardAfter);
  QFETCH(int, beeps);

  // For an empty value the clipboard simply stays as init cleared it.
  if (!clipboardBefore.isEmpty()) {
    QGuiApplication::clipboard()->setText(clipboardBefore);
  }
  EnterField(start);
  Type(field_, script);

  QCOMPARE(field_->text(), text);
  QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
  QCOMPARE(beeps_, beeps);
}

void TNumberEditTest::enterMovesOnLikeTab_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("fromLast");

  QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                << false;
  // Shift does not turn the direction round, unlike Shift+Tab.
  QTest::newRow("Shift+Return still forward")
      << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
  // M is the 13th letter and Ctrl+M yields character 13, the carriage return, so the field has to
  // treat it like Return.
  QTest::newRow("Ctrl+M types a carriage return")
      << int(Qt::Key_M) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
  QTest::newRow("Return in the last field wraps to the first")
      << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
}

void TNumberEditTest::enterMovesOnLikeTab() {
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, fromLast);

  TNumberEdit* from = fromLast ? next_ : field_;
  TNumberEdit* to = fromLast ? previous_ : next_;
  from->setFocus(Qt::OtherFocusReason);
  // A Tab first proves that it leads to the expected neighbour, so the key under test is compared
  // with what Tab really does here.
  QTest::keyClick(from, Qt::Key_Tab);
  QVERIFY(to->hasFocus());

  from->setText(u"5"_s);
  from->setFocus(Qt::OtherFocusReason);
  // Going to the neighbour and back has already run exits and entries; they are dropped so that
  // the key's own ones are counted.
  entered_.clear();
  exits_.clear();
  QTest::keyClick(from, static_cast<Qt::Key>(key), modifiers);

  QVERIFY(to->hasFocus());
  // The "5" was selected on entry, so a key that inserted a character would have replaced it.
  QCOMPARE(from->text(), u"5"_s);
  QCOMPARE(exits_[from], 1);
  QCOMPARE(entered_[to], 1);
  QCOMPARE(beeps_, 0);
}

void TNumberEditTest::everyEntrySelectsAll_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Tab") << "Tab";
  QTest::newRow("Shift+Tab") << "Shift+Tab";
  QTest::newRow("Enter in the previous field") << "Enter";
  QTest::newRow("mouse click") << "click";
  QTest::newRow("focus put by the program") << "program";
}

void TNumberEditTest::everyEntrySelectsAll() {
  QFETCH(QString, how);

  field_->setText(u"1.25"_s);
  previous_->setFocus(Qt::OtherFocusReason);
  // Shift+Tab has to start behind the field. The focus jumps straight from previous_ to next_, so
  // field_ is not entered on the way.
  if (how == u"Shift+Tab") {
    next_->setFocus(Qt::OtherFocusReason);
  }
  entered_.clear();

  if (how == u"Tab") {
    QTest::keyClick(previous_, Qt::Key_Tab);
  } else if (how == u"Shift+Tab") {
    // Qt reports Shift+Tab as the separate key Key_Backtab, with Shift still set.
    QTest::keyClick(next_, Qt::Key_Backtab, Qt::ShiftModifier);
  } else if (how == u"Enter") {
    QTest::keyClick(previous_, Qt::Key_Return);
  } else if (how == u"click") {
    // A press near the start would put the caret there in a plain text box.
    QTest::mouseClick(field_, Qt::LeftButton, {}, QPoint(3, field_->height() / 2));
  } else {
    field_->setFocus(Qt::OtherFocusReason);
  }

  QVERIFY(field_->hasFocus());
  // Exactly one entry, however the focus arrived; a click must not count a second time for its
  // press or release.
  QCOMPARE(entered_[field_], 1);
  QCOMPARE(field_->selectedText(), u"1.25"_s);
}

void TNumberEditTest::otherWindowOrPopupNeitherLeavesNorEnters_data() {
  QTest::addColumn<bool>("popup");
  QTest::newRow("another window") << false;
  QTest::newRow("popup menu") << true;
}

void TNumberEditTest::otherWindowOrPopupNeitherLeavesNorEnters() {
  QFETCH(bool, popup);

  // An invalid text makes an unwanted leaving visible: the check would fail and put a message into
  // errors_.
  EnterField(u"--5"_s);
  if (popup) {
    QMenu menu;
    menu.addAction(u"Item"_s);
    menu.popup(field_->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.close();
  } else {
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
  }
  // The offscreen platform gives the activation back only when asked.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));

  // The focus can come back a little after the activation, so this polls instead of looking once.
  QTRY_VERIFY(field_->hasFocus());
  // EnterField cleared the counts while the field was entered, so zero means that neither the exit
  // handler nor another entry ran.
  QCOMPARE(exits_[field_], 0);
  QCOMPARE(entered_[field_], 0);
  QVERIFY(errors_.isEmpty());
  QCOMPARE(field_->text(), u"--5"_s);
}

void TNumberEditTest::changedSignal_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("write");
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("changes");

  QTest::newRow("write of a new text") << "1"
                                       << "2"
                                       << "" << 1;
  QTest::newRow("write of the same text") << "1"
                                          << "1"
                                          << "" << 0;
  // A null write selects the script instead. An empty but non-null text would still count as a
  // write, because changedSignal asks for isNull.
  QTest::newRow("accepted keystroke") << "1" << QString() << "End 2" << 1;
  QTest::newRow("refused keystroke") << "1" << QString() << "End a" << 0;
  QTest::newRow("backspace") << "12" << QString() << "End Back" << 1;
  QTest::newRow("cut") << "12" << QString() << "Ctrl+X" << 1;
  // The clipboard holds the three characters "234", yet they arrive as one change.
  QTest::newRow("paste is one edit") << "1" << QString() << "End Ctrl+V" << 1;
}

void TNumberEditTest::changedSignal() {
  QFETCH(QString, start);
  QFETCH(QString, write);
  QFETCH(QString, script);
  QFETCH(int, changes);

  QGuiApplication::clipboard()->setText(u"234"_s);
  EnterField(start);
  int counted = 0;
  // Connected after EnterField, so that the start text written there is not counted.
  connect(field_, &TNumberEdit::changed, this, [&counted] { ++counted; });
  if (!write.isNull()) {
    field_->setText(write);
  } else {
    Type(field_, script);
  }
  QCOMPARE(counted, changes);
}

// A write from inside the change signal raises the signal again, inside
// itself, before the outer write returns.
void TNumberEditTest::nestedWriteFromChanged() {
  QStringList seen;
  connect(field_, &TNumberEdit::changed, this, [this, &seen] {
    seen << field_->text();
    field_->setText(varnok::TrimmedText(field_->text()));
  });
  // The first signal sees " 5\n" and writes "5", which raises the second signal. That one writes
  // "5" again, and since an unchanged text raises no signal the recursion ends with two entries in
  // seen.
  field_->setText(u" 5\n"_s);
  QCOMPARE(seen, QStringList({u" 5\n"_s, u"5"_s}));
  QCOMPARE(field_->text(), u"5"_s);
}

void TNumberEditTest::trimmedText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("trimmed");

  // Characters with codes up to 32 are cut from both ends, and what stands between other
  // characters stays.
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("blanks only") << "   "
                               << "";
  QTest::newRow("tab and line break") << "\t5\r\n"
                                      << "5";
  QTest::newRow("inner blanks stay") << " 1 2 "
                                     << "1 2";
  // Written as two literals because "\x1f5" would be read as one longer hexadecimal escape. The
  // code 0x1f is 31, so the character is cut.
  QTest::newRow("unit separator is a control character") << "\x1f"
                                                            "5"
                                                         << "5";
  // U+00A0 has code 160 and stays, although QString::trimmed() would remove it as white space.
  QTest::newRow("no-break space is above 32") << u"\u00a05"_s << u"\u00a05"_s;
}

void TNumberEditTest::trimmedText() {
  QFETCH(QString, text);
  QFETCH(QString, trimmed);
  QCOMPARE(varnok::TrimmedText(text), trimmed);
}

void TNumberEditTest::exitCheck_data() {
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("trimmed");
  QTest::addColumn<QString>("error");

  // An empty error column means that the field may be left. The incomplete forms in this group
  // pass and their text is not completed.
  QTest::newRow("lone separator") << QChar(u'.') << "."
                                  << "."
                                  << "";
  QTest::newRow("trailing separator") << QChar(u'.') << "5."
                                      << "5."
                                      << "";
  QTest::newRow("exponent without digits") << QChar(u'.') << "1E"
                                           << "1E"
                                           << "";
  QTest::newRow("exponent with a sign only") << QChar(u'.') << "1e-"
                                             << "1e-"
                                             << "";
  QTest::newRow("empty") << QChar(u'.') << ""
                         << ""
                         << "";
  QTest::newRow("blanks only become empty") << QChar(u'.') << " \t "
                                            << ""
                                            << "";
  QTest::newRow("blanks and line break trimmed") << QChar(u'.') << "  12.5\n"
                                                 << "12.5"
                                                 << "";
  QTest::newRow("leading plus") << QChar(u'.') << "+5"
                                << "+5"
                                << "";
  QTest::newRow("comma separator") << QChar(u',') << "1,5"
                                   << "1,5"
                                   << "";
  // The check leaves the digits as typed: neither a small fraction nor a large exponent is
  // rewritten or rejected.
  QTest::newRow("no rounding to four decimals") << QChar(u'.') << "0.000001"
                                                << "0.000001"
                                                << "";
  QTest::newRow("beyond the money range") << QChar(u'.') << "1E300"
                                          << "1E300"
                                          << "";

  QTest::newRow("lone minus") << QChar(u'.') << "-"
                              << "-"
                              << "\"-\" is not a valid number";
  QTest::newRow("double minus") << QChar(u'.') << "--5"
                                << "--5"
                                << "\"--5\" is not a valid number";
  QTest::newRow("trailing minus") << QChar(u'.') << "5-"
                                  << "5-"
                                  << "\"5-\" is not a valid number";
  QTest::newRow("lone exponent") << QChar(u'.') << "E"
                                 << "E"
                                 << "\"E\" is not a valid number";
  // Typed, this comma would have become a dot. The text is set directly, so the comma remains and
  // the check refuses it.
  QTest::newRow("comma under a dot separator") << QChar(u'.') << "1,5"
                                               << "1,5"
                                               << "\"1,5\" is not a valid number";
  QTest::newRow("dot under a comma separator") << QChar(u',') << "1.5"
                                               << "1.5"
                                               << "\"1.5\" is not a valid number";
  // Trimming comes before the check, so both the field and the message show "--5" without the
  // blanks.
  QTest::newRow("message names the trimmed text") << QChar(u'.') << " --5 \n"
                                                  << "--5"
                                                  << "\"--5\" is not a valid number";
  QTest::newRow("pasted letters") << QChar(u'.') << "abc"
                                  << "abc"
                                  << "\"abc\" is not a valid number";
}

void TNumberEditTest::exitCheck() {
  QFETCH(QChar, separator);
  QFETCH(QString, text);
  QFETCH(QString, trimmed);
  QFETCH(QString, error);

  field_->setSettings(WithSeparator(separator));
  // Enters with an empty text and sets the real one afterwards, so the text changes while the
  // field has the focus, as a paste would do it.
  EnterField(u""_s);
  field_->setText(text);
  QTest::keyClick(field_, Qt::Key_Tab);

  // Holds for both outcomes: a text that fails the check has been trimmed as well.
  QCOMPARE(field_->text(), trimmed);
  if (error.isEmpty()) {
    QVERIFY(errors_.isEmpty());
    QVERIFY(next_->hasFocus());
    QCOMPARE(exits_[field_], 1);
  } else {
    QCOMPARE(errors_, QStringList{error});
    QVERIFY(field_->hasFocus());
    // The exit handler must not run for a text that the check has refused.
    QCOMPARE(exits_[field_], 0);
  }
}

void TNumberEditTest::failedLeaveKeepsTheFocus_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Tab") << "Tab";
  QTest::newRow("Shift+Tab") << "Shift+Tab";
  QTest::newRow("Enter") << "Enter";
  QTest::newRow("click on the next field") << "click";
}

void TNumberEditTest::failedLeaveKeepsTheFocus() {
  QFETCH(QString, how);

  // The neighbour gets a text so that the last two checks can tell whether the click had any
  // effect on it.
  next_->setText(u"99"_s);
  EnterField(u"--5"_s);
  if (how == u"Tab") {
    QTest::keyClick(field_, Qt::Key_Tab);
  } else if (how == u"Shift+Tab") {
    QTest::keyClick(field_, Qt::Key_Backtab, Qt::ShiftModifier);
  } else if (how == u"Enter") {
    QTest::keyClick(field_, Qt::Key_Return);
  } else {
    QTest::mouseClick(next_, Qt::LeftButton, {}, QPoint(3, next_->height() / 2));
  }

  QCOMPARE(errors_, QStringList{u"\"--5\" is not a valid number"_s});
  QVERIFY(field_->hasFocus());
  QCOMPARE(field_->selectedText(), u"--5"_s);
  // EnterField cleared the count, so this one entry is the return into the field after the
  // message, which also selected its text again.
  QCOMPARE(entered_[field_], 1);
  QCOMPARE(entered_[previous_] + entered_[next_], 0);
  QCOMPARE(exits_[previous_] + exits_[field_] + exits_[next_], 0);
  QCOMPARE(next_->text(), u"99"_s);
  // setText leaves the caret behind the "99", at position 2. The click near the left edge would
  // have moved it to the start had it reached the text.
  QCOMPARE(next_->cursorPosition(), 2);
}

void TNumberEditTest::exitHandlerErrorKeepsTheFocus() {
  int runs = 0;
  // Replaces the counting handler from init, hence the separate counter.
  field_->setExitHandler([this, &runs] {
    ++runs;
    // Written before the throw, to show that the handler's change survives the failure: the field
    // is entered again with "42" selected.
    field_->setText(u"42"_s);
    throw varnok::EZeroDivide();
  });
  // A valid number, so the check passes and the handler is reached at all.
  EnterField(u"7"_s);
  QTest::keyClick(field_, Qt::Key_Tab);

  QCOMPARE(runs, 1);
  // The exception ends as a message like a failed check does, and the focus change is taken back
  // in the same way.
  QCOMPARE(errors_, QStringList{u"Floating point division by zero"_s});
  QVERIFY(field_->hasFocus());
  QCOMPARE(field_->selectedText(), u"42"_s);
  QCOMPARE(entered_[field_], 1);
  QCOMPARE(entered_[next_], 0);
}

// The window runs the leaving sequence itself before it hides a panel; the
// focus loss that the hiding causes must not run it a second time.
void TNumberEditTest::leaveRunsTheSequenceOnce() {
  EnterField(u" 5 "_s);
  // Leave trims, checks and runs the exit handler while the focus stays where it is; its result
  // tells whether the field may be left.
  QVERIFY(field_->Leave());
  QCOMPARE(field_->text(), u"5"_s);
  QCOMPARE(exits_[field_], 1);

  // Hiding the focused field makes Qt move the focus away. The count after it has to stay at 1.
  field_->hide();
  QVERIFY(!field_->hasFocus());
  QCOMPARE(exits_[field_], 1);
  QVERIFY(errors_.isEmpty());
}

void TNumberEditTest::leaveReportsFailure() {
  EnterField(u"5-"_s);
  QVERIFY(!field_->Leave());

  QCOMPARE(errors_, QStringList{u"\"5-\" is not a valid number"_s});
  QVERIFY(field_->hasFocus());
  // A failed Leave enters the field anew, which selects the text and counts as one entry.
  QCOMPARE(entered_[field_], 1);
  QCOMPARE(field_->selectedText(), u"5-"_s);
  QCOMPARE(exits_[field_], 0);

  // Still inside: the next focus change leaves it as usual.
  field_->setText(u"6"_s);
  QTest::keyClick(field_, Qt::Key_Tab);
  QVERIFY(next_->hasFocus());
  QCOMPARE(exits_[field_], 1);
}

// The modal box runs its own event loop inside the focus change and takes
// the activation for a while; afterwards the field holds the focus, entered
// once more and not again when its window becomes active again.
void TNumberEditTest::realErrorBoxDuringFocusChange() {
  // Removes the hook from init, so the leaving below opens a real modal box that the timer has to
  // close.
  varnok::SetErrorDisplayForTesting({});
  QStringList shown;
  QTimer closer;
  connect(&closer, &QTimer::timeout, this, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown << box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  closer.start(10);

  EnterField(u"--5"_s);
  // The box opens inside this call and the call returns after it is closed, so the timer must
  // already be running.
  QTest::keyClick(field_, Qt::Key_Tab);
  closer.stop();

  // The full stop is added by the box; the other tests see the message without it because their
  // hook gets the bare text.
  QCOMPARE(shown, QStringList{u"\"--5\" is not a valid number."_s});
  // Asks the window which child holds its focus, as hasFocus() would also need the window to be
  // active, which it may not be right after the box has closed.
  QCOMPARE(window_->focusWidget(), field_);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QVERIFY(field_->hasFocus());
  QCOMPARE(field_->selectedText(), u"--5"_s);
  // Checked after the second activation, so it also shows that becoming active did not enter the
  // field again.
  QCOMPARE(entered_[field_], 1);
  QCOMPARE(entered_[next_], 0);
}

// A field whose panel is hidden cannot take the focus back: the failure is
// reported once and the focus moves on.
void TNumberEditTest::hiddenFieldReportsOnceAndLetsGo() {
  EnterField(u"--5"_s);
  // Qt hands the focus on to the next field while the invalid text is still inside, which starts
  // the leaving sequence.
  field_->hide();

  QCOMPARE(errors_, QStringList{u"\"--5\" is not a valid number"_s});
  QVERIFY(next_->hasFocus());
  QCOMPARE(entered_[field_], 0);
  // The refused text stays in the hidden field; nothing resets it.
  QCOMPARE(field_->text(), u"--5"_s);
}

void TNumberEditTest::drawnInItsFace_data() {
  // The rows vary the order of setting text, setting the face and showing, since the layout of the
  // text depends on all three.
  QTest::addColumn<bool>("textAfterFace");
  QTest::addColumn<bool>("faceWhileShown");
  QTest::newRow("text, then face") << false << false;
  QTest::newRow("face, then text") << true << false;
  QTest::newRow("face once shown") << false << true;
}

// A box given its face before it is first drawn lays its text out in it only
// then; what it draws, and where a click puts its caret, is still what a
// plain line edit in that face shows.
void TNumberEditTest::drawnInItsFace() {
  QFETCH(bool, textAfterFace);
  QFETCH(bool, faceWhileShown);

  QFont face = QApplication::font();
  face.setPixelSize(20);
  face.setBold(true);
  const QString text = u"1234.56"_s;
  QWidget window;
  auto* box = new TNumberEdit(&window);
  // The reference: a standard line edit of the same size that gets the same calls in the same
  // order.
  auto* plain = new QLineEdit(&window);
  box->setGeometry(0, 0, 150, 30);
  plain->setGeometry(0, 40, 150, 30);
  for (QLineEdit* edit : {static_cast<QLineEdit*>(box), plain}) {
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Neither is entered, so both draw their text alike, unselected.
    edit->setFocusPolicy(Qt::NoFocus);
    if (!textAfterFace) edit->setText(text);
    if (!faceWhileShown) edit->setFont(face);
    if (textAfterFace) edit->setText(text);
  }
  // In the row that sets the face once shown, the box must still have another font here, otherwise
  // that row would not test a change.
  QCOMPARE(box->font() == face, !faceWhileShown);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  if (faceWhileShown) {
    box->setFont(face);
    plain->setFont(face);
  }

  // Compares the two boxes pixel by pixel, which works because both are 150 by 30 and neither
  // shows a selection or caret.
  QCOMPARE(box->grab().toImage(), plain->grab().toImage());
  // Nine points from x = 60 to 140 at half the height. The text is aligned to the right, so they
  // run towards and across its digits.
  for (int x = 60; x < 150; x += 10) {
    QCOMPARE(box->cursorPositionAt(QPoint(x, 15)), plain->cursorPositionAt(QPoint(x, 15)));
  }
}

QTEST_MAIN(TNumberEditTest)
#include "numberedit_test.moc"
