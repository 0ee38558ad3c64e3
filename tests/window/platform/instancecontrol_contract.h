// What an instance control does on every platform, whatever it counts with.
// Each check takes a factory of new controls for one executable in one
// folder of the test's own, and is the last statement of a test function.
#pragma once

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "instancecontrol.h"

namespace varnok::test {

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

}  // namespace varnok::test
