#include "instancecontrol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>

namespace varnok {
namespace {

constexpr int kAttempts = 3;
constexpr int kAnswerTimeoutMs = 3000;
constexpr unsigned long kRetryPauseMs = 250;
constexpr qint64 kMaxMessage = 64;
constexpr char kActivate[] = "activate\n";
constexpr char kDone[] = "ok\n";

[[noreturn]] void Fail(const QString& what, const QString& path, int code) {
  throw EInstanceRecordError(QStringLiteral("%1 \"%2\": %3 (error %4)")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(code)))
                                 .arg(code));
}

[[noreturn]] void Unsafe(const QString& path, const QString& reason) {
  throw EInstanceRecordError(
      QStringLiteral("The folder \"%1\" is not safe for the record of running copies: %2")
          .arg(path, reason));
}

class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~FileHandle() { Reset(); }

  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Held for the admission step only, so that reading the slots and taking one
// is a single step for every copy.
class GateLock {
 public:
  GateLock(int fd, const QString& path) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) Fail(QStringLiteral("Cannot lock"), path, errno);
    }
  }
  ~GateLock() { ::flock(fd_, LOCK_UN); }
  GateLock(const GateLock&) = delete;
  GateLock& operator=(const GateLock&) = delete;

 private:
  int fd_;
};

// A lock is per open file description: a second open of a file that this
// process holds fails to lock it, just as another process would.
bool TryLock(int fd, const QString& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) Fail(QStringLiteral("Cannot lock"), path, errno);
  return false;
}

quint64 ReadNumber(int fd) {
  char text[24];
  const ssize_t length = ::pread(fd, text, sizeof text, 0);
  if (length <= 0) return 0;
  bool ok = false;
  const quint64 number = QByteArray(text, length).trimmed().toULongLong(&ok);
  return ok ? number : 0;
}

}  // namespace

EInstanceRecordError::EInstanceRecordError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

TInstanceControl::TInstanceControl(QObject* parent) : QObject(parent) {}

TInstanceControl::TInstanceControl(QString executablePath, QString folder, QObject* parent)
    : QObject(parent), executablePath_(std::move(executablePath)), folder_(std::move(folder)) {}

TInstanceControl::~TInstanceControl() {
  // The socket goes first: once the slot is free, a new copy may own its name.
  delete server_;
  for (int fd : {slotFd_, gateFd_, folderFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

QString TInstanceControl::DefaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/')) return QFile::decodeName(runtime) + QStringLiteral("/varnok");
  return QStringLiteral("/tmp/varnok-%1").arg(::geteuid());
}

QString TInstanceControl::FileName(const QString& suffix) const {
  return recordName_ + suffix;
}

QString TInstanceControl::PathOf(const QString& name) const {
  return folder_ + QLatin1Char('/') + name;
}

QString TInstanceControl::SocketPath(int slot) const {
  return PathOf(FileName(QStringLiteral("-%1.socket").arg(slot)));
}

void TInstanceControl::OpenFolder() {
  if (executablePath_.isEmpty()) executablePath_ = QCoreApplication::applicationFilePath();
  if (folder_.isEmpty()) folder_ = DefaultFolder();
  QString canonical = QFileInfo(executablePath_).canonicalFilePath();
  if (canonical.isEmpty()) canonical = QFileInfo(executablePath_).absoluteFilePath();
  // Half the digest keeps executables apart and leaves room in the 108 bytes
  // of a socket path.
  recordName_ = QString::fromLatin1(
      QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256)
          .toHex()
          .left(32));

  const QByteArray path = QFile::encodeName(folder_);
  const bool created = ::mkdir(path.constData(), 0700) == 0;
  if (!created && errno != EEXIST) Fail(QStringLiteral("Cannot create the folder"), folder_, errno);
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) {
    Fail(QStringLiteral("Cannot examine the folder"), folder_, errno);
  }
  if (S_ISLNK(info.st_mode)) Unsafe(folder_, QStringLiteral("it is a symbolic link"));
  // O_NOFOLLOW and fstat judge the folder actually opened, not one swapped in
  // after lstat.
  FileHandle folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Get() < 0) Fail(QStringLiteral("Cannot open the folder"), folder_, errno);
  // The umask may have taken bits that the owner needs.
  if (created) ::fchmod(folder.Get(), 0700);
  if (::fstat(folder.Get(), &info) != 0) {
    Fail(QStringLiteral("Cannot examine the folder"), folder_, errno);
  }
  if (info.st_uid != ::geteuid()) Unsafe(folder_, QStringLiteral("it belongs to another user"));
  if ((info.st_mode & 07777) != 0700) {
    Unsafe(folder_, QStringLiteral("its permissions are %1, not 0700")
                        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
  }
  folderFd_ = folder.Release();
  gateFd_ = OpenRecordFile(FileName(QStringLiteral(".gate")), true);
}

int TInstanceControl::OpenRecordFile(const QString& name, bool create) const {
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  const int fd = ::openat(folderFd_, QFile::encodeName(name).constData(), flags, 0600);
  if (fd < 0) {
    const int error = errno;
    if (create || error != ENOENT) Fail(QStringLiteral("Cannot open"), PathOf(name), error);
    return fd;
  }
  // A umask that took the owner's write bit would lock later copies out.
  ::fchmod(fd, 0600);
  return fd;
}

bool TInstanceControl::TryAdmit(Busy& newest) {
  GateLock gate(gateFd_, PathOf(FileName(QStringLiteral(".gate"))));
  newest = {};
  FileHandle freeSlot;
  int freeIndex = -1;
  QString freeName;
  for (int slot = 1; slot <= maxInstances_; ++slot) {
    const QString name = FileName(QStringLiteral(".slot%1").arg(slot));
    FileHandle file(OpenRecordFile(name, true));
    if (TryLock(file.Get(), PathOf(name))) {
      if (freeIndex < 0) {
        freeSlot = std::move(file);
        freeIndex = slot;
        freeName = name;
      }
      continue;
    }
    const quint64 number = ReadNumber(file.Get());
    if (newest.slot < 0 || number > newest.number) newest = {slot, number};
  }
  if (freeIndex < 0) return false;

  // One past the highest running number keeps the newest copy the highest
  // without a counter of its own.
  const quint64 number = newest.number + 1;
  const QByteArray text = QByteArray::number(number) + '\n';
  errno = 0;
  if (::ftruncate(freeSlot.Get(), 0) != 0 ||
      ::pwrite(freeSlot.Get(), text.constData(), text.size(), 0) != text.size()) {
    const int error = errno != 0 ? errno : ENOSPC;  // a short write sets none
    Fail(QStringLiteral("Cannot write"), PathOf(freeName), error);
  }
  admissionNumber_ = number;
  slot_ = freeIndex;
  slotFd_ = freeSlot.Release();
  Listen(freeIndex);
  return true;
}

void TInstanceControl::Listen(int slot) {
  const QString path = SocketPath(slot);
  // A copy that died in this slot leaves its socket file behind.
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) Serve(socket);
  });
  // Without its socket this copy cannot be called forward, but it still
  // counts; the refused copy then gives up after its tries.
  server_->listen(path);
}

void TInstanceControl::Serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
    while (socket->canReadLine()) {
      if (socket->readLine(kMaxMessage) != kActivate) {
        socket->disconnectFromServer();
        return;
      }
      Q_EMIT activateRequested();
      socket->write(kDone);
    }
    // A request is one short line; anything longer is not from a copy of ours.
    if (socket->bytesAvailable() >= kMaxMessage) socket->disconnectFromServer();
  });
}

bool TInstanceControl::AskToComeForward(int slot) {
  QLocalSocket socket;
  QEventLoop loop;
  QByteArray reply;
  connect(&socket, &QLocalSocket::connected, &loop, [&socket] { socket.write(kActivate); });
  connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    reply += socket.read(kMaxMessage);
    if (reply.contains('\n') || reply.size() >= kMaxMessage) loop.quit();
  });
  connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
  socket.connectToServer(SocketPath(slot));
  if (socket.state() == QLocalSocket::UnconnectedState) return false;
  // The event loop, not a blocking wait, so that a copy in this same thread
  // (the tests) can answer.
  loop.exec();
  return reply == kDone;
}

TAdmission TInstanceControl::Admit() {
  if (!enabled_ || slotFd_ >= 0) return TAdmission::Admitted;
  if (folderFd_ < 0) OpenFolder();
  bool reported = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A copy that has just died closes its socket a moment before the kernel
    // frees its place.
    if (attempt > 0) QThread::msleep(kRetryPauseMs * attempt);
    Busy newest;
    if (TryAdmit(newest)) return TAdmission::Admitted;
    if (!reported) {
      reported = true;
      Q_EMIT maxInstancesReached();
    }
    if (newest.slot < 0 || AskToComeForward(newest.slot)) return TAdmission::Refused;
  }
  return TAdmission::Refused;
}

int TInstanceControl::ActiveInstances() const {
  if (gateFd_ < 0) return 0;
  GateLock gate(gateFd_, PathOf(FileName(QStringLiteral(".gate"))));
  int count = 0;
  for (int slot = 1; slot <= maxInstances_; ++slot) {
    if (slot == slot_) {
      ++count;
      continue;
    }
    const QString name = FileName(QStringLiteral(".slot%1").arg(slot));
    FileHandle file(OpenRecordFile(name, false));
    if (file.Get() >= 0 && !TryLock(file.Get(), PathOf(name))) ++count;
  }
  return count;
}

}  // namespace varnok
