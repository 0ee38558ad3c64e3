// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader is told of changes the user did not move to: the
// panels say what changed in their own terms, and the announcer words it and
// raises it once the event that made the changes is over, in reading order,
// without touching the focus. Qt 6.8 and later raise an announcement (on
// Windows a UI Automation notification); with older Qt the announcer shows a
// notification in an area of the window that takes no room.
#pragma once

#include <QAccessibleInterface>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace varnok {

class TAnnouncer : public QObject {
  Q_OBJECT

 public:
  // window: the top-level widget the announcements belong to.
  explicit TAnnouncer(QWidget* window);

  // The program wrote a field's text (not the user typing).
  void FieldWritten(QLineEdit* field);
  // A result caption changed; name says what it is when it is empty.
  void CaptionWritten(QLabel* caption, const QString& name);
  // A warning label appeared or went.
  void WarningShown(QLabel* warning, bool shown);
  // Every entry of a panel was emptied.
  void EntriesCleared(QWidget* panel);
  // A panel is now the one shown.
  void PanelShown(QWidget* panel);
  // The calculator's display after a key that computes; error: it shows the
  // error mark.
  void DisplayShown(QWidget* calculator, const QString& display, bool error);

  // The words of the last announcement, for tests and the notification.
  const QString& LastAnnouncement() const { return last_; }

 private:
  struct Item {
    QPointer<QWidget> widget;
    QString words;  // fixed words; empty: the field's name and text at the end
    bool field = false;
  };

  void Add(QWidget* widget, QString words, bool field);
  void Schedule();
  void Flush();
  QString Words(const Item& item) const;
  void Raise(const QString& message);

  QWidget* window_;
  QWidget* notification_ = nullptr;
  QList<Item> pending_;
  QPointer<QWidget> panelShown_;
  QPointer<QWidget> focusedNow_;  // the widget the focus moved to meanwhile
  bool scheduled_ = false;
  QString last_;
};

// The announcer's own widgets: a status bar that takes no room, and in it
// the notification that carries the message.
class TAnnouncementPart : public QWidget {
  Q_OBJECT

 public:
  TAnnouncementPart(QWidget* parent, QAccessible::Role role, const char* name);
  QAccessible::Role Role() const { return role_; }

 private:
  QAccessible::Role role_;
};

}  // namespace varnok
