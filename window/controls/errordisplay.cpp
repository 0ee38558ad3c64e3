// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "errordisplay.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>
#include <utility>

namespace varnok {
namespace {

std::function<void(const QString&)>& DisplayReplacement() {
  static std::function<void(const QString&)> replacement;
  return replacement;
}

// Lays the text out in lines of the given width, broken between words where
// it can be and anywhere in a word that is wider than a line.
void LayOutWrapped(QTextLayout& layout, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal top = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, top));
    top += line.height();
  }
  layout.endLayout();
}

// The error box. A message that quotes a long paste is one word of thousands
// of characters, which the standard box neither wraps nor fits on the
// screen; this box then draws the text wrapped anywhere, within the screen.
// Its text stays whole: a screen reader reads it, and on Windows Ctrl+C
// copies it.
class TErrorBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    FitLongText();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != label_ || event->type() != QEvent::Paint) {
      return QMessageBox::eventFilter(watched, event);
    }
    QPainter painter(label_);
    painter.setPen(label_->palette().color(label_->foregroundRole()));
    QTextLayout layout(label_->text(), label_->font(), label_);
    LayOutWrapped(layout, label_->width());
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      const bool lastShown =
          i + 1 < layout.lineCount() && layout.lineAt(i + 1).rect().bottom() > label_->height();
      if (!lastShown) {
        line.draw(&painter, QPointF());
        continue;
      }
      // More text than the screen holds: the last line shown says so.
      const QString rest = label_->text().mid(line.textStart());
      painter.drawText(
          QRectF(0, line.y(), label_->width(), line.height()),
          QFontMetrics(label_->font()).elidedText(rest, Qt::ElideRight, label_->width()));
      break;
    }
    return true;
  }

 private:
  void FitLongText() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || label->width() <= 0) return;
    const QRect screen = this->screen()->availableGeometry();
    // The window manager's frame may not be known before the box is mapped:
    // room is left for a usual one.
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(16, 40));
    const int boxWidth = qMin(width(), screen.width() - frame.width());
    const int labelWidth = label->width() - (width() - boxWidth);
    QTextLayout wrapped(label->text(), label->font(), label);
    LayOutWrapped(wrapped, labelWidth);
    const int needed = qCeil(wrapped.boundingRect().height());
    // Every word fits a line: the standard drawing wraps it the same way.
    if (boxWidth == width() && needed <= label->height()) return;

    const int besideLabel = height() - label->height();
    const int labelHeight =
        qMin(qMax(needed, label->height()), screen.height() - frame.height() - besideLabel);
    const QPoint centre = frameGeometry().center();
    label_ = label;
    label_->setFixedSize(labelWidth, labelHeight);
    label_->installEventFilter(this);
    setFixedSize(boxWidth, besideLabel + labelHeight);
    QRect placed = frameGeometry();
    placed.moveCenter(centre);
    placed.moveLeft(qBound(screen.left(), placed.left(), screen.right() + 1 - placed.width()));
    placed.moveTop(qBound(screen.top(), placed.top(), screen.bottom() + 1 - placed.height()));
    move(placed.topLeft());
  }

  QLabel* label_ = nullptr;
};

}  // namespace

QString ErrorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') {
    return message + u'.';
  }
  return message;
}

QString ApplicationTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
    name.truncate(dot);
  }
  return name.left(1) + name.mid(1).toLower();
}

void ShowErrorMessage(const QString& message) {
  if (const auto& replacement = DisplayReplacement()) {
    replacement(message);
    return;
  }
  const QPointer<QWidget> owner = QApplication::activeWindow();
  TErrorBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                ErrorDisplayText(message), QMessageBox::Ok, owner);
  // A message quotes what the user typed; it must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  // A window manager hands the activation back to the owner when the box
  // goes; without one nothing does, and keys would then move the focus in a
  // window that gets no focus events, so no field would be left properly.
  if (owner && owner->isVisible() && QApplication::activeWindow() != owner) {
    owner->activateWindow();
  }
}

void SetErrorDisplayForTesting(std::function<void(const QString&)> display) {
  DisplayReplacement() = std::move(display);
}

}  // namespace varnok
