// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What an instance control does on every platform, whatever it counts with,
// and the reading of the holder programs' lines. A check that makes controls
// takes a factory of new controls for one executable in one folder of the
// test's own; a check is the last statement of its test function, or is
// followed by `if (QTest::currentTestFailed()) return;`.
#pragma once

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <vector>

#include "instancecontrol.h"

namespace varnok::test {

// Long enough for a holder started under Wine.
inline constexpr int kWaitMs = 30000;

// The next line a holder prints; empty when it ends or stays silent.
inline QByteArray NextLine(QProcess& process) {
  const QDeadlineTimer deadline(kWaitMs);
  while (!process.canReadLine()) {
    if (!process.waitForReadyRead(int(deadline.remainingTime())) && !process.canReadLine()) {
      return {};
    }
  }
  return process.readLine().trimmed();
}

// Whether the process has ended; waitForFinished() alone says false for one
// that ended while its last lines were read.
inline bool Ended(QProcess& process) {
  return process.state() == QProcess::NotRunning || process.waitForFinished(kWaitMs);
}

// A holder's lines up to and including its outcome: "admitted N", "refused"
// or "error ...".
inline QByteArrayList LinesToOutcome(QProcess& process) {
  QByteArrayList lines;
  for (;;) {
    const QByteArray line = NextLine(process);
    lines.append(line);
    if (line.isEmpty() || line.startsWith("admitted") || line == "refused" ||
        line.startsWith("error")) {
      return lines;
    }
  }
}

template <typename MakeControl>
void CheckTwoAdmittedThirdRefused(MakeControl Control) {
  auto first = Control();
  auto second = Control();
  auto third = Control();
  QCOMPARE(first->ActiveInstances(), 0);
  QCOMPARE(first->Admit(), TAdmission::Admitted);
  QCOMPARE(first->ActiveInstances(), 1);
  QCOMPARE(second->Admit(), TAdmission::Admitted);
  QCOMPARE(first->ActiveInstances(), 2);

  QSignalSpy reached(third.get(), &TInstanceControl::maxInstancesReached);
  QCOMPARE(third->Admit(), TAdmission::Refused);
  QCOMPARE(reached.count(), 1);
  QCOMPARE(third->ActiveInstances(), 2);

  first.reset();
  QCOMPARE(second->ActiveInstances(), 1);
  auto fourth = Control();
  QCOMPARE(fourth->Admit(), TAdmission::Admitted);
  QCOMPARE(second->ActiveInstances(), 2);
}

template <typename MakeControl>
void CheckNewestCopyIsAskedForward(MakeControl Control) {
  auto a = Control();
  auto b = Control();
  QCOMPARE(a->Admit(), TAdmission::Admitted);
  QCOMPARE(b->Admit(), TAdmission::Admitted);
  b.reset();
  auto c = Control();
  QCOMPARE(c->Admit(), TAdmission::Admitted);
  a.reset();
  // The newest copy now sits in the first place, the older one in the second.
  auto d = Control();
  QCOMPARE(d->Admit(), TAdmission::Admitted);
  QVERIFY(d->AdmissionNumber() > c->AdmissionNumber());

  QStringList events;
  auto refused = Control();
  QObject::connect(refused.get(), &TInstanceControl::maxInstancesReached, refused.get(),
                   [&events] { events << QStringLiteral("refusal reported"); });
  QObject::connect(c.get(), &TInstanceControl::activateRequested, c.get(),
                   [&events] { events << QStringLiteral("older asked"); });
  QObject::connect(d.get(), &TInstanceControl::activateRequested, d.get(),
                   [&events] { events << QStringLiteral("newest asked"); });
  QCOMPARE(refused->Admit(), TAdmission::Refused);
  QCOMPARE(events, QStringList({"refusal reported", "newest asked"}));
}

template <typename MakeControl>
void CheckDisabledControlAdmitsWithoutCounting(MakeControl Control) {
  auto a = Control();
  auto b = Control();
  QCOMPARE(a->Admit(), TAdmission::Admitted);
  QCOMPARE(b->Admit(), TAdmission::Admitted);
  auto disabled = Control();
  disabled->SetEnabled(false);
  QCOMPARE(disabled->Admit(), TAdmission::Admitted);
  QCOMPARE(disabled->ActiveInstances(), 0);
  QCOMPARE(a->ActiveInstances(), 2);
}

// Two copies of `first` are admitted; a copy of `second` is refused when the
// two paths name the same executable, and counted on its own when not.
template <typename MakeControl>
void CheckPathsCountTogether(MakeControl Control, const QString& first, const QString& second,
                             bool together) {
  auto a = Control(first);
  auto b = Control(first);
  QCOMPARE(a->Admit(), TAdmission::Admitted);
  QCOMPARE(b->Admit(), TAdmission::Admitted);
  auto other = Control(second);
  QCOMPARE(other->Admit(), together ? TAdmission::Refused : TAdmission::Admitted);
  QCOMPARE(other->ActiveInstances(), together ? 2 : 1);
}

// Holders released together: exactly two are admitted, the rest refused.
inline void CheckTwoOfThemAdmitted(const std::vector<QProcess*>& copies) {
  QByteArrayList admitted;
  int refused = 0;
  for (QProcess* copy : copies) {
    const QByteArray outcome = LinesToOutcome(*copy).last();
    if (outcome.startsWith("admitted")) {
      admitted.append(outcome);
    } else {
      QCOMPARE(outcome, QByteArray("refused"));
      ++refused;
    }
  }
  std::sort(admitted.begin(), admitted.end());
  QCOMPARE(admitted, QByteArrayList({"admitted 1", "admitted 2"}));
  QCOMPARE(refused, int(copies.size()) - 2);
}

// A holder killed in the second place frees it for the next one at once.
template <typename StartHolder>
void CheckKilledCopyFreesItsPlace(StartHolder start) {
  QProcess& first = start();
  QCOMPARE(LinesToOutcome(first).last(), QByteArray("admitted 1"));
  QProcess& second = start();
  QCOMPARE(LinesToOutcome(second).last(), QByteArray("admitted 2"));
  second.kill();
  QVERIFY(second.waitForFinished(kWaitMs));

  QProcess& third = start();
  QCOMPARE(LinesToOutcome(third), QByteArrayList({"admitted 2"}));
}

// With `first` and `second` admitted in that order, the refused `third`
// reports the limit, ends normally and asks only the newest copy forward.
inline void CheckRefusedCopyAsksTheNewest(QProcess& first, QProcess& second, QProcess& third) {
  QCOMPARE(LinesToOutcome(third), QByteArrayList({"limit", "refused"}));
  QVERIFY(Ended(third));
  QCOMPARE(third.exitCode(), 0);
  QCOMPARE(NextLine(second), QByteArray("activate"));
  // The older copy would have answered before the refused one ended.
  first.waitForReadyRead(0);
  QCOMPARE(first.readAll(), QByteArray());
}

}  // namespace varnok::test
