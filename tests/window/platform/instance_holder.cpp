// One copy of a program under the instance limit, for the tests:
//   instance_holder FOLDER EXECUTABLE [START_FILE]
// With START_FILE it says "ready" and waits for the test to release its lock
// on that file, so that many copies start together. It says "admitted N" and
// runs until killed, or says "refused" and ends; "limit" when its refusal is
// reported, "activate" when another copy asks it forward.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 3) return 2;
  if (arguments.size() > 3) {
    const int start = ::open(QFile::encodeName(arguments[3]).constData(), O_RDONLY | O_CLOEXEC);
    if (start < 0) return 2;
    Say("ready");
    while (::flock(start, LOCK_SH) != 0 && errno == EINTR) {
    }
    ::close(start);
  }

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
