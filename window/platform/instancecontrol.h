// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The limit on copies of one executable running at the same time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <memory>
#include <stdexcept>

namespace varnok {

// The record of running copies cannot be kept safely (its folder cannot be
// made, is not private to the user, or a lock fails). The message names the
// folder or file and, where the system gave one, its error text and code.
class EInstanceRecordError : public std::runtime_error {
 public:
  explicit EInstanceRecordError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
};

enum class TAdmission { Admitted, Refused };

// Counts the running copies of one executable path and refuses a copy beyond
// MaxInstances. Each admitted copy holds a lock of the system's for its whole
// life (a lock file on Linux, a named mutex on Windows), so a copy that ends in
// any way, a crash included, leaves the count at once. The bodies are in
// instancecontrol_posix.cpp and instancecontrol_win.cpp.
class TInstanceControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(int MaxInstances READ MaxInstances WRITE SetMaxInstances)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int ActiveInstances READ ActiveInstances)

 public:
  // Counts copies of the running executable, in the user's runtime folder.
  explicit TInstanceControl(QObject* parent = nullptr);
  // Counts copies of executablePath in folder. On Linux a folder of the file
  // system, created if missing (its parent must exist); on Windows the prefix
  // of the kernel objects' names, such as "Local\Varnok".
  TInstanceControl(QString executablePath, QString folder, QObject* parent = nullptr);
  ~TInstanceControl() override;

  int MaxInstances() const { return maxInstances_; }
  void SetMaxInstances(int count) { maxInstances_ = count; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // The window that a refused copy brings forward. On X11 this copy tells the
  // refused one its number, and the refused copy, which holds the user's
  // latest action, asks the window manager to activate it.
  QWindow* Window() const { return window_; }
  void SetWindow(QWindow* window) { window_ = window; }

  // The copies of this executable admitted and still running, this one
  // included; 0 before Admit() or when disabled. Raises EInstanceRecordError.
  int ActiveInstances() const;
  // This copy's admission number, higher for every later admission among the
  // running copies; 0 unless admitted through the record.
  quint64 AdmissionNumber() const { return admissionNumber_; }

  // Admits this copy when fewer than MaxInstances run (always when disabled).
  // Otherwise emits maxInstancesReached() and, once its handlers have returned,
  // asks the most recently admitted copy to come to the front (on X11 it then
  // activates that copy's window itself, with the time of the user's last key
  // or click here, the message's OK); a copy that does not answer has just
  // ended, so admission is tried again, three times in all. Needs a QCoreApplication: waiting for the answer runs the event
  // loop. Raises EInstanceRecordError.
  TAdmission Admit();

  // On Linux "$XDG_RUNTIME_DIR/varnok", else "/tmp/varnok-<uid>"; on Windows
  // "Local\Varnok", in the user's session.
  static QString DefaultFolder();

 Q_SIGNALS:
  // This copy is refused. Handlers run inside Admit(); a modal message box
  // shown there delays the other copy's coming forward until it is closed.
  void maxInstancesReached();
  // Another copy was refused and asks this one to show its window.
  void activateRequested();

 private:
  // The record of running copies, as the platform keeps it.
  class Impl;

  int maxInstances_ = 2;
  bool enabled_ = true;
  quint64 admissionNumber_ = 0;
  QPointer<QWindow> window_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnok
