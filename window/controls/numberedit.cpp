// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numberedit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <limits>

#include "beep.h"
#include "errors.h"
#include "u16text.h"

namespace varnok {
namespace {

constexpr char16_t kCopy = 3;  // Ctrl+C
constexpr char16_t kBackspace = 8;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kPaste = 22;  // Ctrl+V
constexpr char16_t kCut = 24;    // Ctrl+X
constexpr char16_t kEscape = 27;
constexpr char16_t kDelete = 127;

// The characters a key types, as the key filter sees them: Ctrl+letter types
// that letter's control character (Ctrl+Z types 26), Ctrl+Enter a line feed
// and Ctrl+Backspace a delete character, as in a desktop text box. Empty for
// keys that move the focus or the caret, delete, or type nothing.
QString TypedCharacters(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Ctrl+Alt is AltGr on some keyboards and types printable characters.
  const bool control = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QString(QChar(control ? u'\n' : kCarriageReturn));
    case Qt::Key_Backspace:
      return QString(QChar(control ? kDelete : kBackspace));
    case Qt::Key_Escape:
      return QString(QChar(kEscape));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:  // types U+007F on X11, yet only deletes
      return {};
    default:
      break;
  }
  if (control) {
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
      return QString(QChar(static_cast<char16_t>(event.key() - Qt::Key_A + 1)));
    }
    return {};
  }
  return event.text();
}

bool IsNumberCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e';
}

}  // namespace

QString TrimmedText(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= u' ') {
    ++first;
  }
  while (last > first && text[last - 1].unicode() <= u' ') {
    --last;
  }
  return text.mid(first, last - first);
}

TNumberEdit::TNumberEdit(QWidget* parent) : TTextBox(parent) {
  // Every character must pass the key filter: an input method would commit
  // text past keyPressEvent, and a drop would be a second way around the
  // filter besides paste.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setAcceptDrops(false);
  setMaxLength(std::numeric_limits<int>::max());
}

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
  enteredByClick_ = false;
  const QString typed = TypedCharacters(*event);
  if (typed.isEmpty()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  for (const QChar c : typed) {
    TypeCharacter(c.unicode());
  }
}

void TNumberEdit::TypeCharacter(char16_t typed) {
  switch (typed) {
    case kBackspace:
      backspace();
      return;
    case kCarriageReturn:
      focusNextPrevChild(true);
      return;
    case kCut:
      if (hasSelectedText() && !isReadOnly()) {
        cut();
        return;
      }
      break;
    case kCopy:
      if (hasSelectedText()) {
        copy();
        return;
      }
      break;
    case kPaste:
      if (!isReadOnly() && !QGuiApplication::clipboard()->text().isEmpty()) {
        paste();
        return;
      }
      break;
    case u',':
    case u'.':
      typed = settings_.DecimalSeparator;
      break;
    default:
      break;
  }
  const QChar character(typed);
  if (typed == settings_.DecimalSeparator) {
    // The whole text counts, also a selected part the keystroke would replace.
    if (!text().contains(character)) {
      insert(character);
      return;
    }
  } else if (IsNumberCharacter(typed)) {
    insert(character);
    return;
  }
  Beep();
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
  enteredByClick_ = false;
  swallowingClick_ = false;
  TTextBox::focusOutEvent(event);
}

std::optional<QString> TNumberEdit::ExitCheck() {
  const QString trimmed = TrimmedText(text());
  setText(trimmed);
  if (!trimmed.isEmpty() && !TryTextToExtended(AsU16(trimmed), settings_)) {
    return ToQString(EConvertError::NotNumber(AsU16(trimmed)).Message());
  }
  return std::nullopt;
}

void TNumberEdit::EnteredBy(Qt::FocusReason reason) {
  enteredByClick_ = reason == Qt::MouseFocusReason;
  selectAll();
}

void TNumberEdit::mousePressEvent(QMouseEvent* event) {
  swallowingClick_ = false;
  // The click that entered the field keeps its whole text selected.
  if (enteredByClick_) {
    enteredByClick_ = false;
    swallowingClick_ = true;
    event->accept();
    return;
  }
  TTextBox::mousePressEvent(event);
}

void TNumberEdit::mouseMoveEvent(QMouseEvent* event) {
  if (swallowingClick_) {
    event->accept();
    return;
  }
  QLineEdit::mouseMoveEvent(event);
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (swallowingClick_) {
    swallowingClick_ = false;
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace varnok
