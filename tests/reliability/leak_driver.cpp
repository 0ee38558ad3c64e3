// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's typical use, end to end in one process, for a leak check
// under valgrind (leak_check.sh): admission, the window, each panel through
// keys, clicks and menus, one error box, and the way out. Says what went
// wrong and ends with 1 when a panel did not answer as it should, so that a
// clean valgrind report always means the panels really ran.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "calcmargin.h"
#include "instancecontrol.h"
#include "numbersettings.h"

using namespace varnok;

namespace {

// Failed checks are only counted, so one wrong answer does not keep the later panels from running;
// main turns a count above zero into exit code 1.
int failures = 0;

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "leak_driver: %s\n", what);
  ++failures;
}

// Plays the user on a window it does not own, which must outlive it. The panel methods run in
// sequence: the second and third each end by checking that Panel1 is showing again.
class Driver {
 public:
  explicit Driver(TCalcMargin& window) : window_(window) {}

  void MarginPanel() {
    Focus("CostEdit");
    // Keys go to whichever widget has the focus, so this sequence also depends on the tab order:
    // 10 lands in CostEdit and 40 in the field one Tab further on.
    QTest::keyClicks(Focused(), QStringLiteral("10"));
    QTest::keyClick(Focused(), Qt::Key_Tab);
    QTest::keyClicks(Focused(), QStringLiteral("40"));
    QTest::keyClick(Focused(), Qt::Key_Tab);
    // 40 counts as a share of the retail price, not of the cost: 10 / (1 - 0.40) = 16.67, where 40
    // % on top of the cost would give 14.
    Expect(Text("RetailEdit") == QStringLiteral("16.67"), "margin: no retail price");
    for (const char* item :
         {"CopyformulatoClipboard1", "CopyformulatoClipboard2", "CopyformulatoClipboard3",
          "CopyformulatoClipboard4", "CopyformulatoClipboard5"}) {
      Trigger(item);
    }
    // Checked once after all five items, so this sees only what the last of them left on the
    // clipboard.
    Expect(QGuiApplication::clipboard()->text() == QStringLiteral("Retail*1.15"),
           "margin: no formula copied");
    QTest::mouseClick(Find("ClearButton"), Qt::LeftButton);
    Expect(Text("RetailEdit").isEmpty(), "margin: Clear left the retail price");
  }

  void CalculatorPanel() {
    Click("ShowCalculatorBtn");
    Expect(window_.Panel2->isVisible(), "calculator: not shown");
    TPocketCalculator* calculator = window_.Panel2->Calculator1;
    calculator->setFocus();
    QTest::keyClicks(calculator, QStringLiteral("12+3*2="));
    // Operations apply in the order typed, without precedence: (12 + 3) * 2 = 30, not 18. The
    // blank after the digits is part of the display text.
    Expect(calculator->DisplayText() == QStringLiteral("30 "), "calculator: 12+3*2= is not 30");
    QTest::mouseClick(calculator->Key(ccSqrt), Qt::LeftButton);
    for (TCalculatorButton key :
         {ccMToggle, ccMemStore, ccMemAdd, ccMemRecall, ccMemClear, ccMToggle}) {
      calculator->Press(key);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("$19.99"));
    Trigger("PasteDisplayFromClipboard1");
    Expect(calculator->DisplayText() == QStringLiteral("19.99 "), "calculator: paste failed");
    Trigger("CopyDisplayToClipboard1");
    // Divides the pasted 19.99 by zero, then clears the result before the panel is closed.
    for (TCalculatorButton key : {ccDiv, cc0, ccEqual, ccClear}) calculator->Press(key);
    calculator->Press(ccClose);
    Expect(window_.Panel1->isVisible(), "calculator: Close did not lead back");
  }

  void MinutesPanel() {
    Click("ShowMinutesCalculatorBtn");
    Expect(window_.Panel3->isVisible(), "minutes: not shown");
    Type("ItemsQtyTb", QStringLiteral("3"));
    Type("ItemsMinsTb", QStringLiteral("1:30"));
    QTest::keyClick(Focused(), Qt::Key_Tab);
    Click("ItemsFillDownBtn");
    Click("MinsGObtn");
    // 1:30 counts as one and a half, so 3 x 1.5 = 4.5.
    Expect(Text("MinsFractionTb") == QStringLiteral("4.5"), "minutes: 3 x 1:30 is not 4.5");
    Click("CopyFracToClipbd");
    // The one error of the run goes through the real error box, which a
    // timer closes.
    Type("ItemsMinsTb", QStringLiteral("99999999999"));
    QTimer closer;
    bool boxShown = false;
    // The box is seen only if it runs an event loop inside the key click below, as the timer is
    // stopped right after. The timer repeats, so a tick that comes before the box finds no modal
    // widget and does nothing.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&boxShown] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        boxShown = true;
        box->close();
      }
    });
    closer.start(50);
    QTest::keyClick(Focused(), Qt::Key_Tab);
    closer.stop();
    Expect(boxShown, "minutes: no error box for a time out of range");
    Click("ClearMinsBtn");
    Click("ShowVarnokBtn");
    Expect(window_.Panel1->isVisible(), "minutes: no way back");
  }

 private:
  // Never returns null: a missing name ends the process through qFatal instead of being counted as
  // a failure.
  QWidget* Find(const char* name) const {
    QWidget* child = window_.findChild<QWidget*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no control %s", name);
    return child;
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  QString Text(const char* name) const { return static_cast<QLineEdit*>(Find(name))->text(); }
  void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
  void Focus(const char* name) { Find(name)->setFocus(Qt::TabFocusReason); }
  void Type(const char* name, const QString& text) {
    Focus(name);
    // Selecting the old text makes the typed keys replace it, as when ItemsMinsTb is filled a
    // second time.
    static_cast<QLineEdit*>(Find(name))->selectAll();
    QTest::keyClicks(Find(name), text);
  }
  void Trigger(const char* name) {
    QAction* action = window_.findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) qFatal("no menu item %s", name);
    action->trigger();
  }

  TCalcMargin& window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTemporaryDir record;
  // The record lies in a fresh temporary folder, declared before the control and so removed after
  // it is destroyed.
  TInstanceControl control(QApplication::applicationFilePath(), record.filePath("record"));
  Expect(control.Admit() == TAdmission::Admitted, "not admitted");

  {
    const TFormatSettings settings = SystemFormatSettings();
    auto window = std::make_unique<TCalcMargin>(settings);
    // With the window as receiver, the connection ends when the window is destroyed, although the
    // control lives on.
    QObject::connect(&control, &TInstanceControl::activateRequested, window.get(),
                     &TCalcMargin::ComeForward);
    window->show();
    window->activateWindow();
    Expect(QTest::qWaitForWindowActive(window.get()), "the window did not become active");

    Driver driver(*window);
    driver.MarginPanel();
    driver.CalculatorPanel();
    driver.MinutesPanel();
    window->ComeForward();
    window->close();
  }
  // A quit() called before exec() would have no effect, so it is queued to run once the loop has
  // started, after the window is gone.
  QTimer::singleShot(0, &application, &QCoreApplication::quit);
  application.exec();
  return failures == 0 ? 0 : 1;
}
