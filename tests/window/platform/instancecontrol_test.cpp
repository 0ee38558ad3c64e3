// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "instancecontrol.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "instancecontrol_contract.h"

using varnok::EInstanceRecordError;
using varnok::TAdmission;
using varnok::TInstanceControl;
using varnok::test::Ended;
using varnok::test::kWaitMs;
using varnok::test::LinesToOutcome;
using varnok::test::NextLine;

namespace {

const QString kExecutable = QStringLiteral("/opt/varnok/varnok");

// Sets an environment variable, or clears it for a null value, until the end
// of the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QByteArray& value)
      : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
    Set(value);
  }
  ~ScopedVariable() { Set(wasSet_ ? saved_ : QByteArray()); }

 private:
  void Set(const QByteArray& value) {
    if (value.isNull()) {
      qunsetenv(name_);
    } else {
      qputenv(name_, value);
    }
  }

  const char* name_;
  QByteArray saved_;
  bool wasSet_;
};

// A caller on a control's socket, made the way the program makes its own.
class SocketClient {
 public:
  SocketClient() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~SocketClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  bool Connect(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd_ < 0 || name.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }

  // The requests are far smaller than a socket's buffer, so one call sends all.
  bool Write(const QByteArray& data) {
    ssize_t sent;
    do {
      sent = ::send(fd_, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == data.size();
  }

  const QByteArray& Received() {
    Read();
    return received_;
  }
  // Whether the other side has closed; what it sent before is read first.
  bool Closed() {
    Read();
    return closed_;
  }

 private:
  void Read() {
    char buffer[256];
    while (!closed_) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length > 0) {
        received_.append(buffer, qsizetype(length));
      } else if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else if (length == 0 || errno != EINTR) {
        // A side that closes with our data unread resets the connection.
        closed_ = true;
      }
    }
  }

  int fd_;
  QByteArray received_;
  bool closed_ = false;
};

QString SystemError(int code) {
  return QStringLiteral("%1 (error %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

}  // namespace

class InstanceControlTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void defaultFolder_data();
  void defaultFolder();
  void defaultControlCountsTheRunningExecutable();
  void twoAdmittedThirdRefused();
  void newestCopyIsAskedForward();
  void executablesCountApart_data();
  void executablesCountApart();
  void disabledControlAdmitsWithoutCounting();
  void folderAndFilesArePrivate_data();
  void folderAndFilesArePrivate();
  void unsafeFolderIsRefused_data();
  void unsafeFolderIsRefused();
  void requests_data();
  void requests();

  void copiesStartedTogether();
  void killedCopyFreesItsPlaceAtOnce();
  void refusedCopyCallsTheNewestForward();
  void copyThatDiesUnansweredIsRetried();

 private:
  std::unique_ptr<TInstanceControl> Control(const QString& executable = kExecutable) const {
    return std::make_unique<TInstanceControl>(executable, folder_);
  }
  QProcess& StartHolder(const QStringList& extra = {});

  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_;
  std::vector<std::unique_ptr<QProcess>> holders_;
};

void InstanceControlTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  folder_ = dir_->filePath(QStringLiteral("varnok"));
}

void InstanceControlTest::cleanup() {
  for (auto& holder : holders_) {
    holder->kill();
    holder->waitForFinished(kWaitMs);
  }
  holders_.clear();
}

QProcess& InstanceControlTest::StartHolder(const QStringList& extra) {
  auto& holder = holders_.emplace_back(std::make_unique<QProcess>());
  holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  holder->start(QStringLiteral(INSTANCE_HOLDER), QStringList{folder_, kExecutable} + extra);
  return *holder;
}

void InstanceControlTest::defaultFolder_data() {
  QTest::addColumn<QByteArray>("runtime");
  QTest::addColumn<QString>("folder");

  const QString fallback = QStringLiteral("/tmp/varnok-%1").arg(::geteuid());
  QTest::newRow("runtime folder") << QByteArray("/run/user/1000") << "/run/user/1000/varnok";
  QTest::newRow("no runtime folder") << QByteArray() << fallback;
  // XDG counts a relative runtime path as none.
  QTest::newRow("relative runtime folder") << QByteArray("run/user") << fallback;
}

void InstanceControlTest::defaultFolder() {
  QFETCH(QByteArray, runtime);
  QFETCH(QString, folder);

  const ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
  QCOMPARE(TInstanceControl::DefaultFolder(), folder);
}

void InstanceControlTest::defaultControlCountsTheRunningExecutable() {
  const ScopedVariable variable("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));

  TInstanceControl first;
  TInstanceControl second;
  TInstanceControl third;
  QCOMPARE(first.Admit(), TAdmission::Admitted);
  QCOMPARE(second.Admit(), TAdmission::Admitted);
  QCOMPARE(third.Admit(), TAdmission::Refused);
  QVERIFY(QFileInfo(folder_).isDir());
  auto sameExecutable = Control(QCoreApplication::applicationFilePath());
  QCOMPARE(sameExecutable->ActiveInstances(), 0);
  QCOMPARE(sameExecutable->Admit(), TAdmission::Refused);
}

void InstanceControlTest::twoAdmittedThirdRefused() {
  varnok::test::CheckTwoAdmittedThirdRefused([this] { return Control(); });
}

void InstanceControlTest::newestCopyIsAskedForward() {
  varnok::test::CheckNewestCopyIsAskedForward([this] { return Control(); });
}

void InstanceControlTest::executablesCountApart_data() {
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<bool>("together");

  // %1 is the test's folder, holding bin/varnok, other/varnok and link -> bin.
  QTest::newRow("same file, two spellings") << "%1/bin/varnok"
                                            << "%1/bin/../bin/./varnok" << true;
  QTest::newRow("same file through a link") << "%1/bin/varnok"
                                            << "%1/link/varnok" << true;
  QTest::newRow("a copy in another folder") << "%1/bin/varnok"
                                            << "%1/other/varnok" << false;
  // Names that differ only in a space or a backslash must not meet.
  QTest::newRow("space") << "/opt/a b/varnok"
                         << "/opt/ab/varnok" << false;
  QTest::newRow("backslash") << "/opt/a\\b/varnok"
                             << "/opt/ab/varnok" << false;
  const QString longFolder = QStringLiteral("/opt/") + QString(300, u'x');
  QTest::newRow("paths longer than a file name")
      << longFolder + "/varnok" << longFolder + "/varnoK" << false;
}

void InstanceControlTest::executablesCountApart() {
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(bool, together);

  const QDir dir(dir_->path());
  QVERIFY(dir.mkpath(QStringLiteral("bin")) && dir.mkpath(QStringLiteral("other")));
  for (const char* name : {"bin/varnok", "other/varnok"}) {
    QFile file(dir.filePath(QLatin1String(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QVERIFY(QFile::link(dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("link"))));

  first.replace(QLatin1String("%1"), dir.path());
  second.replace(QLatin1String("%1"), dir.path());
  varnok::test::CheckPathsCountTogether(
      [this](const QString& executable) { return Control(executable); }, first, second, together);
}

void InstanceControlTest::disabledControlAdmitsWithoutCounting() {
  varnok::test::CheckDisabledControlAdmitsWithoutCounting([this] { return Control(); });
  if (QTest::currentTestFailed()) return;

  TInstanceControl nowhere(kExecutable, dir_->filePath(QStringLiteral("missing/varnok")));
  nowhere.SetEnabled(false);
  QCOMPARE(nowhere.Admit(), TAdmission::Admitted);
}

void InstanceControlTest::folderAndFilesArePrivate_data() {
  QTest::addColumn<int>("mask");
  QTest::newRow("usual umask") << 0022;
  QTest::newRow("strict umask") << 0077;
  QTest::newRow("umask without the owner's write bit") << 0277;
}

void InstanceControlTest::folderAndFilesArePrivate() {
  QFETCH(int, mask);
  const mode_t previous = ::umask(mode_t(mask));
  const auto restore = qScopeGuard([previous] { ::umask(previous); });

  auto a = Control();
  auto b = Control();
  QCOMPARE(a->Admit(), TAdmission::Admitted);
  QCOMPARE(b->Admit(), TAdmission::Admitted);

  struct stat info {};
  QCOMPARE(::lstat(QFile::encodeName(folder_).constData(), &info), 0);
  QCOMPARE(info.st_mode & 07777, mode_t(0700));
  const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::System);
  int lockFiles = 0;
  for (const QFileInfo& file : files) {
    QCOMPARE(::lstat(QFile::encodeName(file.filePath()).constData(), &info), 0);
    if (S_ISSOCK(info.st_mode)) continue;
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    ++lockFiles;
  }
  QCOMPARE(lockFiles, 3);  // the gate and two places
}

void InstanceControlTest::unsafeFolderIsRefused_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QString>("reason");

  QTest::newRow("open to others") << "mode 0755"
                                  << "its permissions are 0755, not 0700";
  QTest::newRow("open to the group") << "mode 0770"
                                     << "its permissions are 0770, not 0700";
  QTest::newRow("link to a private folder") << "link"
                                            << "it is a symbolic link";
  QTest::newRow("another user's") << "foreign"
                                  << "it belongs to another user";
  QTest::newRow("a file in its place") << "file" << SystemError(ENOTDIR);
  QTest::newRow("parent missing") << "orphan" << SystemError(ENOENT);
}

void InstanceControlTest::unsafeFolderIsRefused() {
  QFETCH(QString, setup);
  QFETCH(QString, reason);

  const QByteArray path = QFile::encodeName(folder_);
  if (setup.startsWith(QLatin1String("mode"))) {
    QCOMPARE(::mkdir(path.constData(), 0700), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(setup.mid(5).toInt(nullptr, 8))), 0);
  } else if (setup == QLatin1String("link")) {
    const QByteArray target = QFile::encodeName(dir_->filePath(QStringLiteral("target")));
    QCOMPARE(::mkdir(target.constData(), 0700), 0);
    QCOMPARE(::symlink(target.constData(), path.constData()), 0);
  } else if (setup == QLatin1String("foreign")) {
    if (::geteuid() != 0) QSKIP("only root can give a folder to another user");
    QCOMPARE(::mkdir(path.constData(), 0700), 0);
    QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
  } else if (setup == QLatin1String("file")) {
    QFile file(folder_);
    QVERIFY(file.open(QIODevice::WriteOnly));
  } else {
    folder_ = dir_->filePath(QStringLiteral("missing/varnok"));
  }

  auto control = Control();
  QString message;
  try {
    control->Admit();
  } catch (const EInstanceRecordError& error) {
    message = error.Message();
  }
  QVERIFY2(message.contains(reason), qPrintable(message));
  QVERIFY2(message.contains(folder_), qPrintable(message));
}

void InstanceControlTest::requests_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<int>("activations");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<bool>("closed");

  QTest::newRow("one request") << QByteArray("activate\n") << 1 << QByteArray("ok\n") << false;
  QTest::newRow("two in one write")
      << QByteArray("activate\nactivate\n") << 2 << QByteArray("ok\nok\n") << false;
  QTest::newRow("unknown request") << QByteArray("raise\n") << 0 << QByteArray() << true;
  QTest::newRow("good, then unknown")
      << QByteArray("activate\nraise\n") << 1 << QByteArray("ok\n") << true;
  QTest::newRow("endless line") << QByteArray(1000, 'a') << 0 << QByteArray() << true;
  QTest::newRow("request padded past the limit")
      << QByteArray("activate") + QByteArray(100, ' ') + '\n'
      << 0 << QByteArray() << true;
  QTest::newRow("NUL inside") << QByteArray("activ\0ate\n", 10) << 0 << QByteArray() << true;
}

void InstanceControlTest::requests() {
  QFETCH(QByteArray, request);
  QFETCH(int, activations);
  QFETCH(QByteArray, reply);
  QFETCH(bool, closed);

  auto control = Control();
  QCOMPARE(control->Admit(), TAdmission::Admitted);
  QSignalSpy asked(control.get(), &TInstanceControl::activateRequested);
  const QStringList sockets =
      QDir(folder_).entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files);
  QCOMPARE(sockets.size(), 1);

  SocketClient client;
  QVERIFY(client.Connect(QDir(folder_).filePath(sockets.first())));
  QVERIFY(client.Write(request));
  if (closed) {
    QTRY_COMPARE_WITH_TIMEOUT(client.Closed(), true, kWaitMs);
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(client.Received().size(), reply.size(), kWaitMs);
  }
  QCOMPARE(client.Received(), reply);
  QCOMPARE(asked.count(), activations);
}

void InstanceControlTest::copiesStartedTogether() {
  const QString startPath = dir_->filePath(QStringLiteral("start"));
  QFile start(startPath);
  QVERIFY(start.open(QIODevice::ReadWrite));
  QCOMPARE(::flock(start.handle(), LOCK_EX), 0);
  std::vector<QProcess*> copies;
  for (int i = 0; i < 10; ++i) copies.push_back(&StartHolder({startPath}));
  for (QProcess* copy : copies) QCOMPARE(NextLine(*copy), QByteArray("ready"));
  QCOMPARE(::flock(start.handle(), LOCK_UN), 0);

  varnok::test::CheckTwoOfThemAdmitted(copies);
}

void InstanceControlTest::killedCopyFreesItsPlaceAtOnce() {
  varnok::test::CheckKilledCopyFreesItsPlace([this]() -> QProcess& { return StartHolder(); });
}

void InstanceControlTest::refusedCopyCallsTheNewestForward() {
  QProcess& first = StartHolder();
  QCOMPARE(LinesToOutcome(first).last(), QByteArray("admitted 1"));
  QProcess& second = StartHolder();
  QCOMPARE(LinesToOutcome(second).last(), QByteArray("admitted 2"));

  QProcess& third = StartHolder();
  varnok::test::CheckRefusedCopyAsksTheNewest(first, second, third);
}

void InstanceControlTest::copyThatDiesUnansweredIsRetried() {
  QProcess& first = StartHolder();
  QCOMPARE(LinesToOutcome(first).last(), QByteArray("admitted 1"));
  QProcess& second = StartHolder();
  QCOMPARE(LinesToOutcome(second).last(), QByteArray("admitted 2"));
  QCOMPARE(::kill(pid_t(second.processId()), SIGSTOP), 0);

  QProcess& third = StartHolder();
  QCOMPARE(NextLine(third), QByteArray("limit"));
  second.kill();
  QVERIFY(second.waitForFinished(kWaitMs));
  QCOMPARE(LinesToOutcome(third).last(), QByteArray("admitted 2"));
}

QTEST_GUILESS_MAIN(InstanceControlTest)
#include "instancecontrol_test.moc"
