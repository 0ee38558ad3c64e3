// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessibleinterfaces.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>

#include "announcer.h"
#include "calcmargin.h"
#include "layout.h"
#include "textbox.h"

namespace varnok {
namespace {

// The widget's child widgets that are part of what it shows: not windows or
// menus of their own, and, where asked, only the ones not hidden.
QList<QWidget*> PresentedChildren(const QWidget* widget, bool shownOnly) {
  QList<QWidget*> children;
  for (QObject* object : widget->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow() || qobject_cast<QMenu*>(child) != nullptr) continue;
    if (child->property(kAccessibleHidden).toBool()) continue;
    if (shownOnly && child->isHidden()) continue;
    children << child;
  }
  return children;
}

// A container whose children are the widgets it presents.
class TContainerAccessible : public QAccessibleWidget {
 public:
  TContainerAccessible(QWidget* widget, QAccessible::Role role, bool shownOnly)
      : QAccessibleWidget(widget, role), shownOnly_(shownOnly) {}

  int childCount() const override {
    return static_cast<int>(PresentedChildren(widget(), shownOnly_).size());
  }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = PresentedChildren(widget(), shownOnly_);
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || !child->object()) return -1;
    return static_cast<int>(PresentedChildren(widget(), shownOnly_).indexOf(child->object()));
  }

 private:
  bool shownOnly_;
};

// A one-line text box: its whole text as the value, and text attributes as
// one run over the whole text (the box has no formatting).
class TTextBoxAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TTextBoxAccessible(TTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  bool isValid() const override { return QAccessibleWidget::isValid() && !Quiet(); }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Box()->text();
    return QAccessibleWidget::text(kind);
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) {
      Box()->setText(text);
      return;
    }
    QAccessibleWidget::setText(kind, text);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Box()->isReadOnly()) {
      state.readOnly = true;
    } else {
      state.editable = true;
    }
    state.selectableText = true;
    return state;
  }

  // Selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
    *startOffset = Box()->selectionStart();
    *endOffset = *startOffset + static_cast<int>(Box()->selectedText().size());
  }
  int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) Box()->deselect();
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
  }

  int cursorPosition() const override { return Box()->cursorPosition(); }
  void setCursorPosition(int position) override { Box()->setCursorPosition(position); }

  QString text(int startOffset, int endOffset) const override {
    if (startOffset > endOffset) return QString();
    return Box()->text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Box()->text().size()); }

  QRect characterRect(int offset) const override {
    const QRect rect = Box()->CharacterRect(offset);
    if (rect.isEmpty()) return QRect();
    return QRect(Box()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = Box()->mapFromGlobal(point);
    if (!Box()->rect().contains(local)) return -1;
    return Box()->cursorPositionAt(local);
  }

  // The text is short enough to show whole; scrolling to it would move the
  // caret and lose the selection.
  void scrollToSubstring(int, int) override {}

  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    const int count = characterCount();
    if (offset < 0 || offset > count) {
      *startOffset = *endOffset = -1;
      return QString();
    }
    *startOffset = 0;
    *endOffset = count;
    return QString();
  }

  // Editing.
  void deleteText(int startOffset, int endOffset) override {
    Box()->setText(Box()->text().remove(startOffset, endOffset - startOffset));
  }
  void insertText(int offset, const QString& text) override {
    Box()->setText(Box()->text().insert(offset, text));
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    Box()->setText(Box()->text().replace(startOffset, endOffset - startOffset, text));
  }

 private:
  TTextBox* Box() const { return static_cast<TTextBox*>(widget()); }
  // The focus is on its way to the box, which is not entered yet. Qt tells
  // of the focus only once the box has taken it: after the writes of the
  // field being left into it and after the selection its entry makes. A
  // screen reader that heard of those first would read them as the user's
  // doing in a field it has not named, and then take the focus event for
  // the one it already follows. The box answers as gone meanwhile, so the
  // platform bridges drop its events; the screen reader reads its text and
  // selection with the focus.
  bool Quiet() const { return Box()->hasFocus() && !Box()->Entered(); }
};

// A label; one whose right click opens a menu opens it through its ShowMenu
// action too.
class TLabelAccessible : public QAccessibleWidget {
 public:
  explicit TLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (HasMenu()) names << showMenuAction();
    return names;
  }
  void doAction(const QString& actionName) override {
    if (actionName != showMenuAction() || !HasMenu()) {
      QAccessibleWidget::doAction(actionName);
      return;
    }
    // As the keyboard opens a menu: its first entry active, so it is read.
    QMenu* menu = Menu();
    menu->popup(widget()->mapToGlobal(widget()->rect().center()));
    if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().constFirst());
  }

 private:
  QMenu* Menu() const {
    return qobject_cast<QMenu*>(widget()->property(kContextMenu).value<QObject*>());
  }
  bool HasMenu() const { return Menu() != nullptr; }
};

// Each of our classes is answered for by its own name, the first the
// factories are asked with, so Qt's own factory never comes first.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* box = qobject_cast<TTextBox*>(widget)) return new TTextBoxAccessible(box);
  if (qobject_cast<TCalcMargin*>(widget) != nullptr) {
    return new TContainerAccessible(widget, QAccessible::Window, true);
  }
  if (widget->property(kAccessiblePanel).toBool()) {
    return new TContainerAccessible(widget, QAccessible::Pane, false);
  }
  if (auto* label = qobject_cast<TLabel*>(widget)) return new TLabelAccessible(label);
  if (auto* part = qobject_cast<TAnnouncementPart*>(widget)) {
    return new QAccessibleWidget(part, part->Role());
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace varnok
