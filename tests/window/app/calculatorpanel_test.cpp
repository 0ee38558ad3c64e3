// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The calculator panel inside the window: the way back, the clipboard menu
// and the calculator's state while the panel is hidden.
#include <QAction>
#include <QClipboard>

#include "windowtest.h"

using namespace varnok;

// Tests the pocket calculator as part of the window. Each test begins on the calculator panel,
// which init opens from the margin panel, and ends with a check that no message reached the error
// display. Most keys are passed straight to the calculator's Press, and menu items are triggered
// through their actions, so neither needs the mouse.
class CalculatorPanelTest : public WindowTest {
  Q_OBJECT

 private:
  TPocketCalculator* Calculator() const { return window_->Panel2->Calculator1; }
  void Trigger(const char* name) {
    window_->findChild<QAction*>(QString::fromLatin1(name))->trigger();
  }
  void Press(std::initializer_list<TCalculatorButton> keys) {
    for (TCalculatorButton key : keys) Calculator()->Press(key);
  }

 private Q_SLOTS:
  void init() {
    OpenWindow();
    Click("ShowCalculatorBtn");
    QVERIFY(window_->Panel2->isVisible());
  }
  void cleanup() {
    // This holds for the division by zero as well: the calculator reports it on its own display
    // and not through the window's error display.
    QVERIFY(errors_.isEmpty());
    CloseWindow();
  }

  // The 12 and the pending + are entered before the panel is hidden, the 3 and = after it is shown
  // again. The 15 shows that both survived.
  void closeKeyLeadsBackAndTheStateStays() {
    Press({cc1, cc2, ccAdd});
    Press({ccClose});
    QVERIFY(window_->Panel1->isVisible());
    QVERIFY(!window_->Panel2->isVisible());
    Click("ShowCalculatorBtn");
    Press({cc3, ccEqual});
    QCOMPARE(Calculator()->DisplayText(), QStringLiteral("15 "));
  }

  // Under the error mark Close is refused and the panel stays. C lifts the mark, after which the
  // same key leads back.
  void closeKeyIsBlockedUnderTheErrorMark() {
    Press({cc1, ccDiv, cc0, ccEqual});
    QCOMPARE(Calculator()->DisplayText(), QStringLiteral("****** "));
    Press({ccClose});
    QVERIFY(window_->Panel2->isVisible());
    Press({ccClear, ccClose});
    QVERIFY(window_->Panel1->isVisible());
  }

  void clipboardMenu() {
    QGuiApplication::clipboard()->setText(QStringLiteral("$19.99"));
    Trigger("PasteDisplayFromClipboard1");
    QCOMPARE(Calculator()->DisplayText(), QStringLiteral("19.99 "));
    Trigger("N4");
    QCOMPARE(Calculator()->DisplayText(), QStringLiteral("19.99 "));
    // Pasted text is worked through as key presses, so the = at its end produces the result.
    QGuiApplication::clipboard()->setText(QStringLiteral("12+3="));
    Trigger("PasteDisplayFromClipboard1");
    Trigger("CopyDisplayToClipboard1");
    // The copy leaves out the blank that ends the display text.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("15"));
    QVERIFY(window_->Panel2->isVisible());
  }
};

QTEST_MAIN(CalculatorPanelTest)
#include "calculatorpanel_test.moc"
