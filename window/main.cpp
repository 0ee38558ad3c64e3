// The program body: admit this copy, then show the window until it is closed.
#include <QApplication>
#include <QFont>
#include <QMessageBox>

#include "calcmargin.h"
#include "errordisplay.h"
#include "instancecontrol.h"
#include "numbersettings.h"

namespace {

// The layout names Windows faces; these Debian faces stand in where missing.
void SubstituteFonts() {
  const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
  for (const char* face : {"MS Sans Serif", "Arial", "Segoe UI"}) {
    QFont::insertSubstitutions(QString::fromLatin1(face), sans);
  }
  QFont::insertSubstitutions(QStringLiteral("Arial Rounded MT Bold"),
                             {QStringLiteral("Comfortaa"), QStringLiteral("Liberation Sans")});
}

void InstanceControl1MaxInstancesReached() {
  QMessageBox box(
      QMessageBox::Information, QStringLiteral("Maximum open reached"),
      QStringLiteral("You may only have a maximum of two Varnoks open at the same time!"),
      QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  SubstituteFonts();

  varnok::TInstanceControl InstanceControl1;
  QObject::connect(&InstanceControl1, &varnok::TInstanceControl::maxInstancesReached, &application,
                   &InstanceControl1MaxInstancesReached);
  try {
    if (InstanceControl1.Admit() == varnok::TAdmission::Refused) return 0;
  } catch (const varnok::EInstanceRecordError& error) {
    varnok::ShowErrorMessage(error.Message());
    return 1;
  }

  const varnok::TFormatSettings settings = varnok::SystemFormatSettings();
  varnok::TCalcMargin CalcMargin(settings);
  QObject::connect(&InstanceControl1, &varnok::TInstanceControl::activateRequested, &CalcMargin,
                   &varnok::TCalcMargin::ComeForward);
  CalcMargin.show();
  return application.exec();
}
