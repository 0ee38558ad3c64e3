// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <utility>

#include "instancecontrol.h"
#include "instancerecord_win.h"

namespace varnok {
namespace {

constexpr int kAttempts = 3;
constexpr DWORD kAnswerTimeoutMs = 3000;
// Scaled by the attempt's index: no pause before the first try, 250 ms before the second and 500
// ms before the third, on top of any wait for an answer.
constexpr unsigned long kRetryPauseMs = 250;

QString SystemText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer. IGNORE_INSERTS leaves markers such as %1 alone, since no arguments are passed for
  // them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString result = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                              : QStringLiteral("Unknown error");
  // The QString holds its own copy by now. After a failed call the pointer is still null, which
  // LocalFree accepts.
  LocalFree(text);
  return result;
}

EInstanceRecordError ErrorOf(const InstanceRecordFailure& failure) {
  const QString name = QString::fromStdWString(failure.name);
  const QString what = QString::fromStdWString(failure.what);
  // Code 0 means there is no system error to quote, so the message carries only the record's own
  // reason and the name.
  if (failure.code == 0) {
    return EInstanceRecordError(
        QStringLiteral("The record of running copies is not safe: %1 \"%2\"").arg(what, name));
  }
  return EInstanceRecordError(QStringLiteral("%1 \"%2\": %3 (error %4)")
                                  .arg(what, name, SystemText(failure.code))
                                  .arg(failure.code));
}

}  // namespace

// Drives the shared InstanceRecord and turns its InstanceRecordFailure into the
// EInstanceRecordError that callers of TInstanceControl expect.
class TInstanceControl::Impl {
 public:
  Impl(TInstanceControl* control, QString executablePath, QString folder)
      : control_(control), executablePath_(std::move(executablePath)), folder_(std::move(folder)) {}

  TAdmission Admit() {
    // A repeated call after admission must not take a second place. When disabled, the record is
    // not opened and the admission number is left as it was.
    if (!control_->enabled_ || admitted_) return TAdmission::Admitted;
    try {
      if (!record_) Open();
      bool reported = false;
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A copy that has just died may still show its window a moment after
        // the kernel freed its place, or the other way round.
        if (attempt > 0) QThread::msleep(kRetryPauseMs * attempt);
        InstanceRecord::Copy newest;
        const quint64 number = record_->TryAdmit(
            control_->maxInstances_, [control = control_] { Q_EMIT control->activateRequested(); },
            newest);
        if (number != 0) {
          admitted_ = true;
          control_->admissionNumber_ = number;
          return TAdmission::Admitted;
        }
        // The signal goes out once per call, however many tries follow. A later try can still
        // succeed, so Admitted may be returned after handlers have reported the limit.
        if (!reported) {
          reported = true;
          Q_EMIT control_->maxInstancesReached();
        }
        // Without a window there is nobody to ask, so the refusal is final at once; only a failed
        // request leads to another try.
        if (!newest.window || InstanceRecord::AskToComeForward(newest, kAnswerTimeoutMs)) {
          return TAdmission::Refused;
        }
      }
      return TAdmission::Refused;
    } catch (const InstanceRecordFailure& failure) {
      throw ErrorOf(failure);
    }
  }

  int ActiveInstances() const {
    // The record stays open after a refusal, so a refused copy can still count the others.
    if (!record_) return 0;
    try {
      return record_->Count(control_->maxInstances_);
    } catch (const InstanceRecordFailure& failure) {
      throw ErrorOf(failure);
    }
  }

 private:
  // Runs at the first enabled Admit(), not in the constructor, because applicationFilePath() needs
  // the application object. If it throws, record_ stays null and the next Admit() tries again.
  void Open() {
    if (executablePath_.isEmpty()) executablePath_ = QCoreApplication::applicationFilePath();
    if (folder_.isEmpty()) folder_ = TInstanceControl::DefaultFolder();
    record_ = std::make_unique<InstanceRecord>(
        folder_.toStdWString(), QDir::toNativeSeparators(executablePath_).toStdWString());
  }

  TInstanceControl* control_;
  QString executablePath_;
  QString folder_;
  std::unique_ptr<InstanceRecord> record_;
  // Kept apart from record_, which is also set in a refused copy.
  bool admitted_ = false;
};

EInstanceRecordError::EInstanceRecordError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

TInstanceControl::TInstanceControl(QObject* parent)
    : TInstanceControl(QString(), QString(), parent) {}

TInstanceControl::TInstanceControl(QString executablePath, QString folder, QObject* parent)
    : QObject(parent),
      impl_(std::make_unique<Impl>(this, std::move(executablePath), std::move(folder))) {}

TInstanceControl::~TInstanceControl() = default;

TAdmission TInstanceControl::Admit() {
  return impl_->Admit();
}

int TInstanceControl::ActiveInstances() const {
  return impl_->ActiveInstances();
}

QString TInstanceControl::DefaultFolder() {
  // The objects live in the user's session, named after the executable.
  return QStringLiteral("Local\\Varnok");
}

}  // namespace varnok
