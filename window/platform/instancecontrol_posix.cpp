// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "instancecontrol.h"
#include "x11activation.h"

namespace varnok {
namespace {

constexpr int kAttempts = 3;
constexpr int kAnswerTimeoutMs = 3000;
constexpr unsigned long kRetryPauseMs = 250;
constexpr int kConnectPauseMs = 20;
constexpr qsizetype kMaxMessage = 64;
constexpr char kActivate[] = "activate\n";
// Followed by " <X window>" when the copy's window is on X11.
constexpr char kDone[] = "ok";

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

// Empty when the path does not fit in a socket address.
std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= qsizetype(sizeof address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return address;
}

const sockaddr* SockaddrOf(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

FileHandle StreamSocket() {
  return FileHandle(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// -1 with errno for an error other than a signal.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t length = ::read(fd, buffer, size);
    if (length >= 0 || errno != EINTR) return length;
  }
}

// Sends what the socket takes now and drops it from data; false when the
// connection is broken. MSG_NOSIGNAL: a peer that has gone must not end this
// program with SIGPIPE.
bool SendSome(int fd, QByteArray& data) {
  while (!data.isEmpty()) {
    const ssize_t sent = ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
    if (sent >= 0) {
      data.remove(0, qsizetype(sent));
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
  return true;
}

// The folder is private already; the credentials the kernel took at connect
// time are the second check that a request comes from this user.
bool FromThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// One caller's connection: each "activate" line is answered "ok", with the
// number of this copy's X window when it has one; anything else closes it
// once the answers already due have left.
class Connection : public QObject {
 public:
  Connection(FileHandle socket, TInstanceControl* control, QObject* parent)
      : QObject(parent),
        socket_(std::move(socket)),
        control_(control),
        readable_(socket_.Get(), QSocketNotifier::Read),
        writable_(socket_.Get(), QSocketNotifier::Write) {
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, &Connection::Receive);
    connect(&writable_, &QSocketNotifier::activated, this, &Connection::Send);
  }

 private:
  void Receive() {
    char buffer[kMaxMessage];
    for (;;) {
      const ssize_t length = ReadSome(socket_.Get(), buffer, sizeof buffer);
      if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (length <= 0) return Close();
      input_.append(buffer, qsizetype(length));
      for (qsizetype end; (end = input_.indexOf('\n')) >= 0;) {
        if (input_.first(end + 1) != kActivate) return Close();
        input_.remove(0, end + 1);
        const QPointer<Connection> alive(this);
        Q_EMIT control_->activateRequested();
        // A handler may have ended the control, and this connection with it.
        if (!alive) return;
        output_ += kDone;
        if (const quint32 window = X11WindowOf(control_->Window())) {
          output_ += ' ' + QByteArray::number(window);
        }
        output_ += '\n';
      }
      // A request is one short line; anything longer is not from a copy of ours.
      if (input_.size() >= kMaxMessage) return Close();
      Send();
      if (!readable_.isEnabled()) return;
    }
  }

  void Send() {
    if (!SendSome(socket_.Get(), output_)) return Finish();
    const bool waiting = !output_.isEmpty();
    if (!waiting && closing_) return Finish();
    writable_.setEnabled(waiting);
    // No reading while answers wait, so a caller that never reads cannot pile
    // them up here.
    readable_.setEnabled(!waiting && !closing_);
  }

  void Close() {
    closing_ = true;
    Send();
  }

  void Finish() {
    // A notifier must let go of its descriptor before the descriptor is closed.
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    socket_.Reset();
    deleteLater();
  }

  FileHandle socket_;
  TInstanceControl* control_;
  QSocketNotifier readable_;
  QSocketNotifier writable_;
  QByteArray input_;
  QByteArray output_;
  bool closing_ = false;
};

// Asks the copy at one socket address to come forward and takes its answer.
// The wait is a local event loop, not a blocking call, so that a copy in this
// same thread (the tests) can answer.
class ForwardRequest : public QObject {
 public:
  ForwardRequest(FileHandle socket, const sockaddr_un& address)
      : socket_(std::move(socket)),
        address_(address),
        readable_(socket_.Get(), QSocketNotifier::Read),
        writable_(socket_.Get(), QSocketNotifier::Write) {
    // An unconnected stream socket reports a hang-up, which reads as readable.
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, &ForwardRequest::Receive);
    connect(&writable_, &QSocketNotifier::activated, this, &ForwardRequest::Writable);
  }

  // True when the copy answered "ok" within kAnswerTimeoutMs; false at once
  // when nobody listens at the address.
  bool Run() {
    if (!Connect()) return false;
    QTimer::singleShot(kAnswerTimeoutMs, &loop_, &QEventLoop::quit);
    // exec() forgets a quit() that came before it.
    if (!done_) loop_.exec();
    if (!reply_.endsWith('\n')) return false;
    const QList<QByteArray> words = reply_.chopped(1).split(' ');
    if (words.first() != kDone || words.size() > 2) return false;
    if (words.size() == 2) {
      bool ok = false;
      window_ = words.last().toUInt(&ok);
      if (!ok) return false;
    }
    return true;
  }

  // The X window the copy named in its answer, 0 for none.
  quint32 Window() const { return window_; }

  // The process that listens at the address, as the kernel saw it; 0 when
  // unknown.
  qint64 Peer() const {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket_.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer) {
      return 0;
    }
    return peer.pid;
  }

 private:
  bool Connect() {
    if (::connect(socket_.Get(), SockaddrOf(address_), sizeof address_) == 0) {
      readable_.setEnabled(true);
      Send();
      return true;
    }
    switch (errno) {
      case EINPROGRESS:
      case EINTR:
        // The connection goes on without us; the socket turns writable once it is made.
        connecting_ = true;
        writable_.setEnabled(true);
        return true;
      case EAGAIN:
        // The copy's queue of waiting connections is full.
        QTimer::singleShot(kConnectPauseMs, this, [this] {
          if (!Connect()) Finish();
        });
        return true;
      default:
        return false;
    }
  }

  void Writable() {
    if (connecting_) {
      int error = 0;
      socklen_t size = sizeof error;
      if (::getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return Finish();
      }
      connecting_ = false;
      readable_.setEnabled(true);
    }
    Send();
  }

  void Send() {
    if (!SendSome(socket_.Get(), request_)) return Finish();
    writable_.setEnabled(!request_.isEmpty());
  }

  void Receive() {
    char buffer[kMaxMessage];
    for (;;) {
      const ssize_t length = ReadSome(socket_.Get(), buffer, size_t(kMaxMessage - reply_.size()));
      if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (length <= 0) return Finish();
      reply_.append(buffer, qsizetype(length));
      if (reply_.contains('\n') || reply_.size() >= kMaxMessage) return Finish();
    }
  }

  void Finish() {
    done_ = true;
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    loop_.quit();
  }

  FileHandle socket_;
  sockaddr_un address_;
  QSocketNotifier readable_;
  QSocketNotifier writable_;
  QEventLoop loop_;
  QByteArray request_{kActivate};
  QByteArray reply_;
  quint32 window_ = 0;
  bool connecting_ = false;
  bool done_ = false;
};

quint64 ReadNumber(int fd) {
  char text[24];
  const ssize_t length = ::pread(fd, text, sizeof text, 0);
  if (length <= 0) return 0;
  bool ok = false;
  const quint64 number = QByteArray(text, length).trimmed().toULongLong(&ok);
  return ok ? number : 0;
}

// Takes the requests of refused copies on this copy's socket.
class Listener : public QObject {
 public:
  Listener(FileHandle socket, QByteArray path, TInstanceControl* control)
      : socket_(std::move(socket)),
        path_(std::move(path)),
        control_(control),
        acceptable_(socket_.Get(), QSocketNotifier::Read) {
    connect(&acceptable_, &QSocketNotifier::activated, this, &Listener::Accept);
  }
  ~Listener() override {
    acceptable_.setEnabled(false);
    ::unlink(path_.constData());
  }

 private:
  void Accept() {
    for (;;) {
      FileHandle peer(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (peer.Get() < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory: the caller stays in the queue and
        // would wake us again at once, so pause instead.
        acceptable_.setEnabled(false);
        QTimer::singleShot(int(kRetryPauseMs), this, [this] { acceptable_.setEnabled(true); });
        return;
      }
      if (FromThisUser(peer.Get())) new Connection(std::move(peer), control_, this);
    }
  }

  FileHandle socket_;
  QByteArray path_;
  TInstanceControl* control_;
  QSocketNotifier acceptable_;
};

}  // namespace

class TInstanceControl::Impl {
 public:
  Impl(TInstanceControl* control, QString executablePath, QString folder)
      : control_(control), executablePath_(std::move(executablePath)), folder_(std::move(folder)) {}
  ~Impl();

  TAdmission Admit();
  int ActiveInstances() const;

 private:
  struct Busy {
    int slot = -1;
    quint64 number = 0;
  };

  void OpenFolder();
  int OpenRecordFile(const QString& name, bool create) const;
  bool TryAdmit(Busy& newest);
  void Listen(int slot);
  bool AskToComeForward(int slot, quint32 userTime);
  QString FileName(const QString& suffix) const;
  QString PathOf(const QString& name) const;
  QString SocketPath(int slot) const;

  TInstanceControl* control_;
  QString executablePath_;
  QString folder_;
  QString recordName_;
  int folderFd_ = -1;
  int gateFd_ = -1;
  int slotFd_ = -1;
  int slot_ = -1;
  std::unique_ptr<Listener> listener_;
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

TInstanceControl::Impl::~Impl() {
  // The socket goes first: once the slot is free, a new copy may own its name.
  listener_.reset();
  for (int fd : {slotFd_, gateFd_, folderFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

QString TInstanceControl::DefaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/')) return QFile::decodeName(runtime) + QStringLiteral("/varnok");
  return QStringLiteral("/tmp/varnok-%1").arg(::geteuid());
}

QString TInstanceControl::Impl::FileName(const QString& suffix) const {
  return recordName_ + suffix;
}

QString TInstanceControl::Impl::PathOf(const QString& name) const {
  return folder_ + QLatin1Char('/') + name;
}

QString TInstanceControl::Impl::SocketPath(int slot) const {
  return PathOf(FileName(QStringLiteral("-%1.socket").arg(slot)));
}

void TInstanceControl::Impl::OpenFolder() {
  if (executablePath_.isEmpty()) executablePath_ = QCoreApplication::applicationFilePath();
  if (folder_.isEmpty()) folder_ = TInstanceControl::DefaultFolder();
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

int TInstanceControl::Impl::OpenRecordFile(const QString& name, bool create) const {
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

bool TInstanceControl::Impl::TryAdmit(Busy& newest) {
  GateLock gate(gateFd_, PathOf(FileName(QStringLiteral(".gate"))));
  newest = {};
  FileHandle freeSlot;
  int freeIndex = -1;
  QString freeName;
  for (int slot = 1; slot <= control_->maxInstances_; ++slot) {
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
  control_->admissionNumber_ = number;
  slot_ = freeIndex;
  slotFd_ = freeSlot.Release();
  Listen(freeIndex);
  return true;
}

void TInstanceControl::Impl::Listen(int slot) {
  const QByteArray path = QFile::encodeName(SocketPath(slot));
  // A copy that died in this slot leaves its socket file behind.
  ::unlink(path.constData());
  // Without its socket this copy cannot be called forward, but it still
  // counts; the refused copy then gives up after its tries.
  const std::optional<sockaddr_un> address = SocketAddress(path);
  if (!address) return;
  FileHandle socket = StreamSocket();
  if (socket.Get() < 0 || ::bind(socket.Get(), SockaddrOf(*address), sizeof *address) != 0) return;
  // Connecting needs write permission on the socket file, which a umask
  // without the owner's write bit would take.
  ::chmod(path.constData(), 0600);
  if (::listen(socket.Get(), SOMAXCONN) != 0) {
    ::unlink(path.constData());
    return;
  }
  listener_ = std::make_unique<Listener>(std::move(socket), path, control_);
}

bool TInstanceControl::Impl::AskToComeForward(int slot, quint32 userTime) {
  const std::optional<sockaddr_un> address = SocketAddress(QFile::encodeName(SocketPath(slot)));
  if (!address) return false;
  FileHandle socket = StreamSocket();
  if (socket.Get() < 0) return false;
  ForwardRequest request(std::move(socket), *address);
  if (!request.Run()) return false;
  // The copy has raised its window itself, but a window manager that
  // prevents focus stealing may refuse it the focus: its request carries no
  // fresh user action. The OK press in this copy is one.
  if (const quint32 window = request.Window()) ActivateX11Window(window, request.Peer(), userTime);
  return true;
}

TAdmission TInstanceControl::Impl::Admit() {
  if (!control_->enabled_ || slotFd_ >= 0) return TAdmission::Admitted;
  if (folderFd_ < 0) OpenFolder();
  bool reported = false;
  std::optional<TUserActionTime> userAction;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A copy that has just died closes its socket a moment before the kernel
    // frees its place.
    if (attempt > 0) QThread::msleep(kRetryPauseMs * attempt);
    Busy newest;
    if (TryAdmit(newest)) return TAdmission::Admitted;
    if (!reported) {
      reported = true;
      userAction.emplace();
      Q_EMIT control_->maxInstancesReached();
    }
    if (newest.slot < 0 || AskToComeForward(newest.slot, userAction->Time())) {
      return TAdmission::Refused;
    }
  }
  return TAdmission::Refused;
}

int TInstanceControl::Impl::ActiveInstances() const {
  if (gateFd_ < 0) return 0;
  GateLock gate(gateFd_, PathOf(FileName(QStringLiteral(".gate"))));
  int count = 0;
  for (int slot = 1; slot <= control_->maxInstances_; ++slot) {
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
