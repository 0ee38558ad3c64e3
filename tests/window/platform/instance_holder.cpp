// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One copy of a program under the instance limit, for the tests:
//   instance_holder FOLDER EXECUTABLE [START]
// With START it says "ready" and waits for the test's signal (the release of
// its lock on the file START on Linux, the named event START on Windows), so
// that many copies start together. It says "admitted N" and runs until
// killed, or says "refused" and ends; "limit" when its refusal is reported,
// "activate" when another copy asks it forward.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>

#include "instancecontrol.h"

namespace {

void Say(const QByteArray& line) {
  std::fputs((line + '\n').constData(), stdout);
  std::fflush(stdout);
}

bool WaitForStart(const QString& start) {
#ifdef _WIN32
  const HANDLE event =
      OpenEventW(SYNCHRONIZE, FALSE, reinterpret_cast<const wchar_t*>(start.utf16()));
  if (!event) return false;
  Say("ready");
  WaitForSingleObject(event, INFINITE);
  CloseHandle(event);
#else
  const int fd = ::open(QFile::encodeName(start).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Say("ready");
  while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  ::close(fd);
#endif
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 3) return 2;
  if (arguments.size() > 3 && !WaitForStart(arguments[3])) return 2;

  varnok::TInstanceControl control(arguments[2], arguments[1]);
  QObject::connect(&control, &varnok::TInstanceControl::maxInstancesReached, &app,
                   [] { Say("limit"); });
  QObject::connect(&control, &varnok::TInstanceControl::activateRequested, &app,
                   [] { Say("activate"); });
  try {
    if (control.Admit() == varnok::TAdmission::Refused) {
      Say("refused");
      return 0;
    }
  } catch (const varnok::EInstanceRecordError& error) {
    Say(QByteArray("error ") + error.what());
    return 1;
  }
  Say("admitted " + QByteArray::number(control.AdmissionNumber()));
  return app.exec();
}
