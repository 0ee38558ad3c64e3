// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The instance limit on Windows: the named objects, their names and
// security, the shared record, and real copies started as separate
// processes; and the running mark, named like them after the user.
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "instancecontrol.h"
#include "instancecontrol_contract.h"
#include "instancerecord_win.h"
#include "runningmark.h"

using varnok::EInstanceRecordError;
using varnok::InstanceRecord;
using varnok::TAdmission;
using varnok::TInstanceControl;
using varnok::test::Ended;
using varnok::test::kWaitMs;
using varnok::test::LinesToOutcome;
using varnok::test::NextLine;

namespace {

const QString kExecutable = QStringLiteral("C:/Program Files/Varnok/varnok.exe");

std::wstring Wide(const QString& text) {
  return text.toStdWString();
}

// The security descriptor of a named mutex, as SDDL text: owner and DACL.
QString SecurityOf(const std::wstring& name) {
  const HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, name.c_str());
  if (!mutex) return QStringLiteral("cannot open, error %1").arg(GetLastError());
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD error = GetSecurityInfo(mutex, SE_KERNEL_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, &security);
  CloseHandle(mutex);
  if (error != ERROR_SUCCESS) return QStringLiteral("cannot read, error %1").arg(error);
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(
      security, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
      nullptr);
  const QString result = QString::fromWCharArray(text);
  LocalFree(text);
  LocalFree(security);
  return result;
}

QString CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  char buffer[256];
  DWORD size = 0;
  const bool read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  if (!read) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return {};
  const QString sid = QString::fromWCharArray(text);
  LocalFree(text);
  return sid;
}

}  // namespace

class InstanceControlWinTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void defaultFolder();
  void twoAdmittedThirdRefused();
  void newestCopyIsAskedForward();
  void executablesCountApart_data();
  void executablesCountApart();
  void disabledControlAdmitsWithoutCounting();
  void objectsAdmitOnlyThisUser();
  void namesCarryTheUserAndTheLayout();
  void runningMarkIsHeldUnderTheUsersName();
  void objectOfAnotherOwnerIsRefused();

  void copiesTwoAdmittedThirdRefused();
  void killedCopyFreesItsPlaceAtOnce();
  void copiesStartedTogether();

 private:
  std::unique_ptr<TInstanceControl> Control(const QString& executable = kExecutable) const {
    return std::make_unique<TInstanceControl>(executable, prefix_);
  }
  QProcess& StartHolder(const QStringList& extra = {});

  QString prefix_;
  std::vector<std::unique_ptr<QProcess>> holders_;
};

void InstanceControlWinTest::init() {
  // Every test counts in a namespace of its own.
  prefix_ = QStringLiteral("Local\\VarnokTest%1-%2")
                .arg(GetCurrentProcessId())
                .arg(QRandomGenerator::global()->generate64(), 0, 16);
}

void InstanceControlWinTest::cleanup() {
  for (auto& holder : holders_) {
    holder->kill();
    holder->waitForFinished(kWaitMs);
  }
  holders_.clear();
}

QProcess& InstanceControlWinTest::StartHolder(const QStringList& extra) {
  auto& holder = holders_.emplace_back(std::make_unique<QProcess>());
  holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  holder->start(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_holder.exe"),
                QStringList{prefix_, kExecutable} + extra);
  return *holder;
}

void InstanceControlWinTest::defaultFolder() {
  QCOMPARE(TInstanceControl::DefaultFolder(), QStringLiteral("Local\\Varnok"));
}

void InstanceControlWinTest::twoAdmittedThirdRefused() {
  varnok::test::CheckTwoAdmittedThirdRefused([this] { return Control(); });
}

void InstanceControlWinTest::newestCopyIsAskedForward() {
  varnok::test::CheckNewestCopyIsAskedForward([this] { return Control(); });
}

void InstanceControlWinTest::executablesCountApart_data() {
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<bool>("together");

  // %1 is a folder of the test's own, holding bin/varnok.exe and other/varnok.exe.
  QTest::newRow("same file, other case and slashes") << "%1/bin/varnok.exe"
                                                     << "%1\\BIN\\Varnok.EXE" << true;
  QTest::newRow("same file through ..") << "%1/bin/varnok.exe"
                                        << "%1/other/../bin/./varnok.exe" << true;
  QTest::newRow("a copy in another folder") << "%1/bin/varnok.exe"
                                            << "%1/other/varnok.exe" << false;
  // Paths of no file: made absolute and compared without case.
  QTest::newRow("missing file, other case") << "C:/Missing/varnok.exe"
                                            << "c:\\missing\\VARNOK.exe" << true;
  // Names that differ only in a space or a backslash must not meet.
  QTest::newRow("space") << "C:/opt/a b/varnok.exe"
                         << "C:/opt/ab/varnok.exe" << false;
  QTest::newRow("backslash") << "C:/opt/a\\b/varnok.exe"
                             << "C:/opt/ab/varnok.exe" << false;
  const QString longFolder = QStringLiteral("C:/opt/") + QString(300, u'x');
  QTest::newRow("paths longer than MAX_PATH")
      << longFolder + "/varnok.exe" << longFolder + "/varnoy.exe" << false;
}

void InstanceControlWinTest::executablesCountApart() {
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(bool, together);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir root(dir.path());
  QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("other")));
  for (const char* name : {"bin/varnok.exe", "other/varnok.exe"}) {
    QFile file(root.filePath(QLatin1String(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  first.replace(QLatin1String("%1"), dir.path());
  second.replace(QLatin1String("%1"), dir.path());

  varnok::test::CheckPathsCountTogether(
      [this](const QString& executable) { return Control(executable); }, first, second, together);
}

void InstanceControlWinTest::disabledControlAdmitsWithoutCounting() {
  varnok::test::CheckDisabledControlAdmitsWithoutCounting([this] { return Control(); });
}

void InstanceControlWinTest::objectsAdmitOnlyThisUser() {
  auto a = Control();
  QCOMPARE(a->Admit(), TAdmission::Admitted);
  const QString user = CurrentUserSid();
  QVERIFY(!user.isEmpty());
  // Owned by this user, who alone is let in; "P": nothing inherited.
  const QString expected = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(user);
  const std::wstring base = InstanceRecord::BaseName(Wide(prefix_), Wide(kExecutable));
  QCOMPARE(SecurityOf(base + L"-gate"), expected);
  QCOMPARE(SecurityOf(base + L"-place1"), expected);
}

void InstanceControlWinTest::namesCarryTheUserAndTheLayout() {
  // Each user of one shared executable counts apart, and so does each build
  // whose record has another layout. (Wine has one user: a second one's own
  // two places cannot be shown here.)
  auto control = Control();
  QCOMPARE(control->Admit(), TAdmission::Admitted);
  const QString user = CurrentUserSid();
  QVERIFY(user.startsWith(QLatin1String("S-1-")));
  const QString base =
      QString::fromStdWString(InstanceRecord::BaseName(Wide(prefix_), Wide(kExecutable)));
  const QRegularExpression pattern(
      QStringLiteral("^%1\\.%2\\.layout%3\\.[0-9a-f]{32}$")
          .arg(QRegularExpression::escape(prefix_), QRegularExpression::escape(user))
          .arg(InstanceRecord::kRecordLayout));
  QVERIFY2(pattern.match(base).hasMatch(), qPrintable(base));

  // The admitted copy's objects go by these names.
  for (const wchar_t* part : {L"-gate", L"-place1"}) {
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (Wide(base) + part).c_str());
    QVERIFY2(mutex, qPrintable(base + QString::fromWCharArray(part)));
    CloseHandle(mutex);
  }
  const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, (Wide(base) + L"-record").c_str());
  QVERIFY(mapping);
  CloseHandle(mapping);
}

void InstanceControlWinTest::runningMarkIsHeldUnderTheUsersName() {
  const QString user = CurrentUserSid();
  QVERIFY(!user.isEmpty());
  // The installer looks for the program's mark by these names, and opens it
  // so: in this session, and in the namespace of all sessions, where an
  // installer in another session of the same user finds it. (Wine has one
  // session, but keeps the two namespaces apart.)
  const auto opened = [](const QString& name) {
    const HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, Wide(name).c_str());
    if (mark) CloseHandle(mark);
    return mark != nullptr;
  };

  const QString name = prefix_.section(QLatin1Char('\\'), 1);  // without "Local\\"
  const QString ours = name + QStringLiteral(".Running.") + user;
  for (const QString& space : {QStringLiteral("Local\\"), QStringLiteral("Global\\")}) {
    QVERIFY2(!opened(space + ours), qPrintable(space + ours));
  }
  varnok::HoldRunningMark(name);
  for (const QString& space : {QStringLiteral("Local\\"), QStringLiteral("Global\\")}) {
    QVERIFY2(opened(space + ours), qPrintable(space + ours));
    QCOMPARE(SecurityOf(Wide(space + ours)), QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(user));
  }

  varnok::HoldRunningMark();
  QVERIFY(opened(QStringLiteral("Local\\Varnok.Running.") + user));
  QVERIFY(opened(QStringLiteral("Global\\Varnok.Running.") + user));
}

void InstanceControlWinTest::objectOfAnotherOwnerIsRefused() {
  // Someone else made the gate first, owned by the administrators and open to
  // everyone: a copy must not count through it.
  const std::wstring gate = InstanceRecord::BaseName(Wide(prefix_), Wide(kExecutable)) + L"-gate";
  PSECURITY_DESCRIPTOR security = nullptr;
  QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"O:BAD:(A;;GA;;;WD)", SDDL_REVISION_1, &security, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  const HANDLE squatter = CreateMutexW(&attributes, FALSE, gate.c_str());
  LocalFree(security);
  QVERIFY(squatter);
  const auto release = qScopeGuard([squatter] { CloseHandle(squatter); });

  auto control = Control();
  try {
    control->Admit();
    QFAIL("a gate of another owner was used");
  } catch (const EInstanceRecordError& error) {
    QVERIFY2(error.Message().contains(QStringLiteral("Another user owns")),
             qPrintable(error.Message()));
    QVERIFY2(error.Message().contains(QString::fromStdWString(gate)), qPrintable(error.Message()));
  }
}

void InstanceControlWinTest::copiesTwoAdmittedThirdRefused() {
  QProcess& first = StartHolder();
  QCOMPARE(LinesToOutcome(first).last(), QByteArray("admitted 1"));
  QProcess& second = StartHolder();
  QCOMPARE(LinesToOutcome(second).last(), QByteArray("admitted 2"));

  // The shared record: the newest copy's window, and the count.
  const InstanceRecord record(Wide(prefix_), Wide(kExecutable));
  QCOMPARE(record.RecordedCount(), 2u);
  DWORD owner = 0;
  QVERIFY(GetWindowThreadProcessId(record.RecordedNewestWindow(), &owner) != 0);
  QCOMPARE(qint64(owner), second.processId());

  QProcess& third = StartHolder();
  varnok::test::CheckRefusedCopyAsksTheNewest(first, second, third);
  if (QTest::currentTestFailed()) return;
  QCOMPARE(record.RecordedCount(), 2u);
}

void InstanceControlWinTest::killedCopyFreesItsPlaceAtOnce() {
  // TerminateProcess: the copy never leaves the record itself.
  varnok::test::CheckKilledCopyFreesItsPlace([this]() -> QProcess& { return StartHolder(); });
  if (QTest::currentTestFailed()) return;
  const InstanceRecord record(Wide(prefix_), Wide(kExecutable));
  QCOMPARE(record.RecordedCount(), 2u);
}

void InstanceControlWinTest::copiesStartedTogether() {
  const QString startName = prefix_ + QStringLiteral("-start");
  const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, Wide(startName).c_str());
  QVERIFY(start);
  const auto close = qScopeGuard([start] { CloseHandle(start); });
  std::vector<QProcess*> copies;
  for (int i = 0; i < 6; ++i) copies.push_back(&StartHolder({startName}));
  for (QProcess* copy : copies) QCOMPARE(NextLine(*copy), QByteArray("ready"));
  QVERIFY(SetEvent(start));

  varnok::test::CheckTwoOfThemAdmitted(copies);
}

QTEST_GUILESS_MAIN(InstanceControlWinTest)
#include "instancecontrol_win_test.moc"
