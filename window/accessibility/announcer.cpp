// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "announcer.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace varnok {
namespace {

// A screen reader asked to look again while a modal box is up would read
// over the box: the announcement waits for the box to close.
constexpr int kModalRetryMs = 100;

}  // namespace

TAnnouncer::TAnnouncer(QWidget* window) : QObject(window), window_(window) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
  // Qt before 6.8 has no announcement. Where the platform has a call of its
  // own (UI Automation on Windows), that speaks. Otherwise a screen reader
  // (Orca) speaks a notification when it is shown, and inside a status bar
  // without calling it one; the notification is shown anew with each
  // message. The status bar stays hidden, so neither is in the window's tree
  // for a screen reader's review of the window: they are only ever reached by
  // the events.
  auto* area = new TAnnouncementPart(window, QAccessible::StatusBar, "AnnouncementArea");
  notification_ = new TAnnouncementPart(area, QAccessible::Notification, "Announcement");
  area->hide();
#endif
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (scheduled_) focusedNow_ = now;
  });
}

void TAnnouncer::FieldWritten(QLineEdit* field) {
  Add(field, QString(), true);
}

void TAnnouncer::CaptionWritten(QLabel* caption, const QString& name) {
  Add(caption, caption->text().isEmpty() ? name + QStringLiteral(" blank") : caption->text(),
      false);
}

void TAnnouncer::WarningShown(QLabel* warning, bool shown) {
  Add(warning, shown ? warning->text() : QStringLiteral("No ") + warning->text().toLower(), false);
}

void TAnnouncer::EntriesCleared(QWidget* panel) {
  Add(panel, QStringLiteral("Entries cleared"), false);
}

void TAnnouncer::PanelShown(QWidget* panel) {
  // A panel that took the focus is named by the screen reader with it.
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && panel->isAncestorOf(focused)) return;
  panelShown_ = panel;
  Schedule();
}

void TAnnouncer::DisplayShown(QWidget* calculator, const QString& display, bool error) {
  Add(calculator,
      QStringLiteral("Display ") + (error ? QStringLiteral("Error") : display.trimmed()), false);
}

void TAnnouncer::Add(QWidget* widget, QString words, bool field) {
  auto same = std::find_if(pending_.begin(), pending_.end(),
                           [widget](const Item& item) { return item.widget == widget; });
  if (same != pending_.end()) {
    same->words = std::move(words);
  } else {
    pending_.append({widget, std::move(words), field});
  }
  Schedule();
}

void TAnnouncer::Schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  focusedNow_ = nullptr;
  // After the event that made the changes: the focus has settled by then,
  // and the screen reader has been told of it first.
  QTimer::singleShot(0, this, &TAnnouncer::Flush);
}

void TAnnouncer::Flush() {
  if (QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(kModalRetryMs, this, &TAnnouncer::Flush);
    return;
  }
  scheduled_ = false;
  QList<Item> items = std::move(pending_);
  pending_.clear();
  QWidget* panel = panelShown_;
  panelShown_ = nullptr;

  // A field the focus has just moved to is read with its value by the screen
  // reader itself.
  QWidget* focused = QApplication::focusWidget();
  if (focusedNow_ != nullptr && focusedNow_ == focused) {
    items.removeIf([focused](const Item& item) { return item.field && item.widget == focused; });
  }
  items.removeIf([](const Item& item) { return item.widget.isNull(); });

  auto place = [this](const Item& item) { return item.widget->mapTo(window_, QPoint(0, 0)); };
  std::stable_sort(items.begin(), items.end(), [&place](const Item& a, const Item& b) {
    const QPoint pa = place(a);
    const QPoint pb = place(b);
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });

  QStringList parts;
  if (panel != nullptr) parts << panel->accessibleName();
  for (const Item& item : items) parts << Words(item);
  if (!parts.isEmpty()) Raise(parts.join(QStringLiteral(", ")));
}

QString TAnnouncer::Words(const Item& item) const {
  if (!item.field) return item.words;
  const QString text = static_cast<QLineEdit*>(item.widget.data())->text();
  return item.widget->accessibleName() + u' ' + (text.isEmpty() ? QStringLiteral("blank") : text);
}

void TAnnouncer::Raise(const QString& message) {
  last_ = message;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent event(window_, message);
  QAccessible::updateAccessibility(&event);
#else
  // Qt's own announcement is 6.8's: before it, the notification is shown
  // anew with the words as its name, which Orca reads.
  QAccessibleEvent hidden(notification_, QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&hidden);
  notification_->setAccessibleName(message);
  QAccessibleEvent shown(notification_, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
#endif
}

TAnnouncementPart::TAnnouncementPart(QWidget* parent, QAccessible::Role role, const char* name)
    : QWidget(parent), role_(role) {
  setObjectName(QString::fromLatin1(name));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // No room and nothing painted: a sighted user sees nothing of it.
  setGeometry(0, 0, 0, 0);
}

}  // namespace varnok
