#include "errordisplay.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace varnok {
namespace {

std::function<void(const QString&)>& DisplayReplacement() {
  static std::function<void(const QString&)> replacement;
  return replacement;
}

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
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ErrorDisplayText(message), QMessageBox::Ok, QApplication::activeWindow());
  // A message quotes what the user typed; it must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void SetErrorDisplayForTesting(std::function<void(const QString&)> display) {
  DisplayReplacement() = std::move(display);
}

}  // namespace varnok
