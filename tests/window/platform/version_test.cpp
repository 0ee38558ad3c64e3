// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "version.h"

#include <QTest>

using varnok::GetVersionNumbers;
using varnok::GetVersionText;
using varnok::VersionNumbers;

class VersionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void versionText_data();
  void versionText();
  void numbersAreTheProjectVersion();
};

void VersionTest::versionText_data() {
  QTest::addColumn<int>("major");
  QTest::addColumn<int>("minor");
  QTest::addColumn<int>("release");
  QTest::addColumn<int>("build");
  QTest::addColumn<QString>("text");

  QTest::newRow("two spaces before the build") << 2022 << 8 << 2 << 4 << "2022.8.2  (Build 4)";
  QTest::newRow("zeros") << 0 << 0 << 0 << 0 << "0.0.0  (Build 0)";
  QTest::newRow("largest numbers, unsigned")
      << 65535 << 65535 << 65535 << 65535 << "65535.65535.65535  (Build 65535)";
  QTest::newRow("no leading zeros") << 1 << 10 << 100 << 1000 << "1.10.100  (Build 1000)";
}

void VersionTest::versionText() {
  QFETCH(int, major);
  QFETCH(int, minor);
  QFETCH(int, release);
  QFETCH(int, build);
  QFETCH(QString, text);

  const VersionNumbers numbers{quint16(major), quint16(minor), quint16(release), quint16(build)};
  QCOMPARE(GetVersionText(numbers), text);
}

void VersionTest::numbersAreTheProjectVersion() {
  const VersionNumbers numbers = GetVersionNumbers();
  QCOMPARE(QStringLiteral("%1.%2.%3.%4")
               .arg(numbers.major)
               .arg(numbers.minor)
               .arg(numbers.release)
               .arg(numbers.build),
           QStringLiteral(PROJECT_VERSION));
}

QTEST_GUILESS_MAIN(VersionTest)
#include "version_test.moc"
