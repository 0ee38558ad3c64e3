// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window hands to the platform's accessibility bridge (AT-SPI on
// Linux, UI Automation on Windows): each control's role, name, state and
// value, and the events that the user's actions raise, announcements among
// them. A screen reader speaks from nothing else.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "windowtest.h"

using namespace varnok;

namespace {

struct Recorded {
  QAccessible::Event type;
  QString object;   // object name of the event's object
  QString message;  // an announcement's words
  // Whether the platform bridges pass the event on: they drop those whose
  // object answers as gone, and text events of one that offers no text.
  bool forwarded = false;
};
QList<Recorded>* recording = nullptr;

void Record(QAccessibleEvent* event) {
  if (recording == nullptr) return;
  QObject* object = event->object();
  Recorded entry{event->type(), object ? object->objectName() : QString(), QString()};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  if (event->type() == QAccessible::Announcement) {
    entry.message = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
  }
#else
  // Before Qt 6.8 an announcement is the notification shown anew.
  if (event->type() == QAccessible::ObjectShow && entry.object == QLatin1String("Announcement")) {
    entry.message = static_cast<QWidget*>(object)->accessibleName();
  }
#endif
  if (QAccessibleInterface* iface = event->accessibleInterface()) {
    const bool text =
        event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextRemoved ||
        event->type() == QAccessible::TextUpdated || event->type() == QAccessible::TextCaretMoved;
    entry.forwarded = !text || iface->textInterface() != nullptr;
  }
  recording->append(entry);
}

}  // namespace

class AccessibilityTest;
// One action of the user, as a row.
using Act = std::function<void(AccessibilityTest*)>;
Q_DECLARE_METATYPE(Act)

class AccessibilityTest : public WindowTest {
  Q_OBJECT

 private:
  QList<Recorded> events_;

  QAccessibleInterface* Interface(const char* name) const {
    if (window_->objectName() == QLatin1String(name)) {
      return QAccessible::queryAccessibleInterface(window_.get());
    }
    return QAccessible::queryAccessibleInterface(Find(name));
  }
  QStringList Spoken() const {
    QStringList spoken;
    for (const Recorded& event : events_) {
      if (!event.message.isEmpty()) spoken << event.message;
    }
    return spoken;
  }
  QStringList FocusEvents() const {
    QStringList focused;
    for (const Recorded& event : events_) {
      if (event.type == QAccessible::Focus) focused << event.object;
    }
    return focused;
  }
  // Lets the announcer speak: it waits for the event that made the changes.
  void Settle() { QTest::qWait(20); }
  void Type(const QString& text) { QTest::keyClicks(Focused(), text); }
  void Key(Qt::Key key) { QTest::keyClick(Focused(), key); }
  void FocusOn(const char* name) {
    Find(name)->setFocus(Qt::TabFocusReason);
    QCOMPARE(Focused(), Find(name));
  }
  QStringList ChildNames(QAccessibleInterface* iface) const {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) names << iface->child(i)->object()->objectName();
    return names;
  }

 private Q_SLOTS:
  void initTestCase() {
    QAccessible::installUpdateHandler(&Record);
    // Events reach the handler only while accessibility is on, which the
    // offscreen platform has no public switch for; Qt's own tests turn it on
    // the same way.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform == nullptr) QSKIP("this platform has no accessibility");
    platform->setActive(true);
  }
  void init() {
    OpenWindow();
    Settle();
    events_.clear();
    recording = &events_;
  }
  void cleanup() {
    recording = nullptr;
    CloseWindow();
  }

  void controls_data() {
    QTest::addColumn<QString>("panel");  // button that shows the control's panel
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("action");

    const QString margin;
    const QString minutes = QStringLiteral("ShowMinutesCalculatorBtn");
    const QString calculator = QStringLiteral("ShowCalculatorBtn");
    const QString press = QAccessibleActionInterface::pressAction();
    const QString menu = QAccessibleActionInterface::showMenuAction();
    struct Row {
      const char* tag;
      QString panel;
      const char* control;
      QAccessible::Role role;
      const char* name;
      const char* description;
      QString action;
    };
    const Row rows[] = {
        // A window, which a screen reader looks for to follow the focus.
        {"window is a window", margin, "CalcMargin", QAccessible::Window, nullptr, "", {}},
        {"margin panel", margin, "Panel1", QAccessible::Pane, "Margin Calculator", "", {}},
        {"minutes panel", minutes, "Panel3", QAccessible::Pane, "Minutes Calculator", "", {}},
        {"calculator panel", calculator, "Panel2", QAccessible::Pane, "Full Calculator", "", {}},
        // Fields are named as the labels beside them read.
        {"cost", margin, "CostEdit", QAccessible::EditableText, "Cost", "", {}},
        {"margin", margin, "MarginEdit", QAccessible::EditableText, "Margin%", "", {}},
        {"markup", margin, "MarkupEdit", QAccessible::EditableText, "Markup%", "", {}},
        {"retail", margin, "RetailEdit", QAccessible::EditableText, "Retail", "", {}},
        {"retail with GST: one name for two lines",
         margin,
         "RetailEditWGST",
         QAccessible::EditableText,
         "Retail (Inc GST)",
         "",
         {}},
        {"items qty", minutes, "ItemsQtyTb", QAccessible::EditableText, "Items Qty", "", {}},
        {"mins per item",
         minutes,
         "ItemsMinsTb",
         QAccessible::EditableText,
         "Mins per Item",
         "",
         {}},
        {"total mins", minutes, "MinsTb", QAccessible::EditableText, "Total Mins", "", {}},
        {"fraction",
         minutes,
         "MinsFractionTb",
         QAccessible::EditableText,
         "Calculated Hours Fraction",
         "",
         {}},
        // Labels with a formula menu open it through an action.
        {"cost label", margin, "Label1", QAccessible::StaticText, "Cost",
         "Retail *(100-Margin)/100", menu},
        {"retail with GST label", margin, "Label5", QAccessible::StaticText, "Retail (Inc GST)",
         "Retail*1.15", menu},
        // Buttons: named by their hints, pressed through their actions.
        {"clear", margin, "ClearButton", QAccessible::PushButton, "Clear", "Clear all entries",
         press},
        {"to minutes", margin, "ShowMinutesCalculatorBtn", QAccessible::PushButton,
         "Minutes Calculator", "Minutes Calculator", press},
        {"to calculator", margin, "ShowCalculatorBtn", QAccessible::PushButton, "Full Calculator",
         "Full Calculator", press},
        {"fill down", minutes, "ItemsFillDownBtn", QAccessible::PushButton, "Fill Total Minutes",
         "Fill Total Minutes", press},
        {"go", minutes, "MinsGObtn", QAccessible::PushButton, "Do the calculation",
         "Do the calculation", press},
        {"copy", minutes, "CopyFracToClipbd", QAccessible::PushButton, "Copy to clipboard",
         "Copy to clipboard", press},
        {"back to margin keeps its hint", minutes, "ShowVarnokBtn", QAccessible::PushButton,
         "Varnok", "Back to the Margin Calculator", press},
        {"clear minutes", minutes, "ClearMinsBtn", QAccessible::PushButton, "Clear",
         "Clear all entries", press},
    };
    for (const Row& row : rows) {
      QTest::newRow(row.tag) << row.panel << QString::fromLatin1(row.control)
                             << static_cast<int>(row.role)
                             << (row.name ? QString::fromUtf8(row.name) : QString())
                             << QString::fromUtf8(row.description) << row.action;
    }
  }

  void controls() {
    QFETCH(QString, panel);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, action);
    if (!panel.isEmpty()) Click(qPrintable(panel));
    QAccessibleInterface* iface = Interface(qPrintable(control));
    QVERIFY(iface != nullptr && iface->isValid());
    QCOMPARE(static_cast<int>(iface->role()), role);
    if (name.isNull()) {
      QVERIFY(iface->text(QAccessible::Name).startsWith(QStringLiteral("Calculate Margin ")));
      QVERIFY(iface->state().active);
    } else {
      QCOMPARE(iface->text(QAccessible::Name), name);
    }
    QCOMPARE(iface->text(QAccessible::Description), description);
    QVERIFY(!iface->state().invisible);
    if (!action.isEmpty()) {
      QVERIFY(iface->actionInterface() != nullptr);
      QVERIFY(iface->actionInterface()->actionNames().contains(action));
    }
    if (role == QAccessible::EditableText) {
      QVERIFY(iface->state().editable);
      QVERIFY(iface->textInterface() != nullptr);
    }
    // Every control the window shows reaches the window through its parents.
    QAccessibleInterface* top = iface;
    while (top->parent() != nullptr && top->parent()->role() != QAccessible::Application) {
      QVERIFY(top->parent()->indexOfChild(top) >= 0);
      top = top->parent();
    }
    QCOMPARE(top->object(), window_.get());
  }

  // The whole value, and one run of text attributes over all of it: a
  // screen reader that builds the line from the runs reads every character.
  void fieldValueAndAttributeRun_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << QStringLiteral("10.00");
    QTest::newRow("negative") << QStringLiteral("-16.7");
    QTest::newRow("one character") << QStringLiteral("5");
  }
  void fieldValueAndAttributeRun() {
    QFETCH(QString, text);
    Find<QLineEdit>("CostEdit")->setText(text);
    QAccessibleInterface* iface = Interface("CostEdit");
    QCOMPARE(iface->text(QAccessible::Value), text);
    QAccessibleTextInterface* textIface = iface->textInterface();
    QCOMPARE(textIface->characterCount(), text.size());
    QCOMPARE(textIface->text(0, textIface->characterCount()), text);
    for (int offset = 0; offset < text.size(); ++offset) {
      int start = -1;
      int end = -1;
      textIface->attributes(offset, &start, &end);
      QCOMPARE(start, 0);
      QCOMPARE(end, text.size());
      QVERIFY(!textIface->characterRect(offset).isEmpty());
    }
  }

  // The window's children are the shown panel only, and a switch tells so.
  void hiddenPanelsAreLeftOut() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
    QVERIFY(ChildNames(window).contains(QStringLiteral("Panel1")));
    QVERIFY(!ChildNames(window).contains(QStringLiteral("Panel2")));
    QVERIFY(!ChildNames(window).contains(QStringLiteral("Panel3")));
    QVERIFY(!ChildNames(Interface("Panel1")).contains(QStringLiteral("Label7")));
    Click("ShowMinutesCalculatorBtn");
    QVERIFY(ChildNames(window).contains(QStringLiteral("Panel3")));
    QVERIFY(!ChildNames(window).contains(QStringLiteral("Panel1")));
    const bool reordered = std::any_of(events_.begin(), events_.end(), [](const Recorded& e) {
      return e.type == QAccessible::ObjectReorder && e.object == QLatin1String("CalcMargin");
    });
    QVERIFY(reordered);
  }

  void labelMenuOpensThroughItsAction() {
    QAccessibleInterface* label = Interface("Label2");
    label->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    auto* menu = Find<QMenu>("PopupMenu2");
    QTRY_VERIFY(menu->isVisible());
    menu->close();
  }

  // What the screen reader is told, action by action: once, in reading order,
  // each figure with its name; the field that takes the focus is read by the
  // screen reader itself and is left out.
  void announcements_data() {
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("spoken");
    using T = AccessibilityTest;
    QTest::newRow("leaving a price field: the written fields and captions")
        << Act([](T* t) {
             t->Type(QStringLiteral("10"));
             t->Key(Qt::Key_Tab);
             t->Settle();
             t->events_.clear();
             t->Type(QStringLiteral("40"));
             t->Key(Qt::Key_Tab);
           })
        << QStringList{QStringLiteral(
               "Margin% 40.012, Profit $6.67, Retail 16.67, GST $2.50, Retail (Inc GST) 19.17")};
    QTest::newRow("the discount warning appears; the next field is read with its focus")
        << Act([](T* t) {
             t->Type(QStringLiteral("10"));
             t->FocusOn("RetailEdit");
             t->Settle();
             t->events_.clear();
             t->Type(QStringLiteral("8"));
             t->Key(Qt::Key_Tab);
           })
        << QStringList{QStringLiteral("Margin% -25, Markup% -20, Discount, GST $1.20")};
    QTest::newRow("nothing changed, nothing spoken") << Act([](T* t) {
      t->Key(Qt::Key_Tab);
      t->Key(Qt::Key_Tab);
      t->Key(Qt::Key_Tab);
    }) << QStringList{QStringLiteral("Profit blank")};
    QTest::newRow("typing is not announced")
        << Act([](T* t) { t->Type(QStringLiteral("123")); }) << QStringList{};
    QTest::newRow("panel switch: the panel by name")
        << Act([](T* t) { t->Click("ShowMinutesCalculatorBtn"); })
        << QStringList{QStringLiteral("Minutes Calculator, Profit blank")};
    QTest::newRow("Go: the total rewritten and the fraction") << Act([](T* t) {
      t->Click("ShowMinutesCalculatorBtn");
      t->FocusOn("MinsTb");
      t->Type(QStringLiteral("1:30"));
      t->Settle();
      t->events_.clear();
      t->Click("MinsGObtn");
    }) << QStringList{QStringLiteral("Total Mins 90, Calculated Hours Fraction 1.5")};
    QTest::newRow("Enter rewrites mins per item where it stands") << Act([](T* t) {
      t->Click("ShowMinutesCalculatorBtn");
      t->FocusOn("ItemsMinsTb");
      t->Type(QStringLiteral("1:30"));
      t->Settle();
      t->events_.clear();
      t->Key(Qt::Key_Return);
    }) << QStringList{QStringLiteral("Mins per Item 90")};
    QTest::newRow("leaving mins per item rewrites it") << Act([](T* t) {
      t->Click("ShowMinutesCalculatorBtn");
      t->FocusOn("ItemsMinsTb");
      t->Type(QStringLiteral("1:30"));
      t->Settle();
      t->events_.clear();
      t->Key(Qt::Key_Tab);
    }) << QStringList{QStringLiteral("Mins per Item 90")};
    QTest::newRow("calculator: the display after =, not after digits") << Act([](T* t) {
      t->Click("ShowCalculatorBtn");
      t->Settle();
      t->events_.clear();
      t->Type(QStringLiteral("12+3="));
    }) << QStringList{QStringLiteral("Display 15")};
    QTest::newRow("calculator: an operator that shows a result") << Act([](T* t) {
      t->Click("ShowCalculatorBtn");
      t->Settle();
      t->events_.clear();
      t->Type(QStringLiteral("12+3+"));
    }) << QStringList{QStringLiteral("Display 15")};
    QTest::newRow("calculator: an error") << Act([](T* t) {
      t->Click("ShowCalculatorBtn");
      t->Settle();
      t->events_.clear();
      t->Type(QStringLiteral("1/0="));
    }) << QStringList{QStringLiteral("Display Error")};
    QTest::newRow("Clear") << Act([](T* t) {
      t->Type(QStringLiteral("10"));
      t->Settle();
      t->events_.clear();
      t->Click("ClearButton");
    }) << QStringList{QStringLiteral("Entries cleared")};
  }

  void announcements() {
    QFETCH(Act, act);
    QFETCH(QStringList, spoken);
    QWidget* focusBefore = nullptr;
    act(this);
    focusBefore = Focused();
    Settle();
    QCOMPARE(Spoken(), spoken);
    // An announcement never moves the focus.
    QCOMPARE(Focused(), focusBefore);
    QVERIFY(errors_.isEmpty());
  }

  // Of the field the focus moves to, a screen reader hears the focus only:
  // not the writes of the field being left into it, nor the selection its
  // entry makes, which it would read first as the user's doing in a field
  // it has not named. It reads the new text and selection with the focus.
  void focusIsToldFirst_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("next");
    QTest::newRow("Tab to a field nothing wrote")
        << QString() << int(Qt::Key_Tab) << QStringLiteral("MarkupEdit");
    QTest::newRow("Tab to a field that leaving wrote")
        << QStringLiteral("40") << int(Qt::Key_Tab) << QStringLiteral("MarkupEdit");
    QTest::newRow("Enter to a field that leaving wrote")
        << QStringLiteral("40") << int(Qt::Key_Return) << QStringLiteral("MarkupEdit");
    QTest::newRow("Shift+Tab back")
        << QString() << int(Qt::Key_Backtab) << QStringLiteral("CostEdit");
  }
  void focusIsToldFirst() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, next);
    Type(QStringLiteral("10"));
    Key(Qt::Key_Tab);
    Settle();
    events_.clear();
    Type(typed);
    Key(static_cast<Qt::Key>(key));
    QCOMPARE(Focused(), Find(qPrintable(next)));
    QList<QAccessible::Event> onNext;
    for (const Recorded& event : events_) {
      if (event.object == next && event.forwarded) onNext << event.type;
    }
    QCOMPARE(onNext, QList<QAccessible::Event>{QAccessible::Focus});
  }

  // The real error box: when it is gone, the field that keeps the bad text
  // gets the focus back with a focus event the screen reader reads.
  void errorBoxGivesTheFieldBack() {
    SetErrorDisplayForTesting({});
    Type(QStringLiteral("--5"));
    QTimer::singleShot(50, this, [] {
      if (QWidget* box = QApplication::activeModalWidget())
        static_cast<QMessageBox*>(box)->accept();
    });
    Key(Qt::Key_Tab);
    QTRY_COMPARE(QApplication::activeWindow(), window_.get());
    Settle();
    QCOMPARE(Focused(), Find("CostEdit"));
    QVERIFY(!FocusEvents().isEmpty());
    QCOMPARE(FocusEvents().last(), QStringLiteral("CostEdit"));
    QCOMPARE(Spoken(), QStringList{});
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
