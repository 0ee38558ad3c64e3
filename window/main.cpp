// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program body: admit this copy, then show the window until it is closed.
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include "accessibleinterfaces.h"
#include "calcmargin.h"
#include "errordisplay.h"
#include "fonts.h"
#include "instancecontrol.h"
#include "numbersettings.h"
#include "runningmark.h"
#include "windowsystem.h"

namespace {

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
  varnok::ChooseWindowSystem();
  varnok::InstallAccessibleInterfaces();
  // A text box answers as gone to assistive technology while it takes the
  // focus (accessibleinterfaces.cpp); Qt's AT-SPI bridge would warn of each
  // event it drops meanwhile. QT_LOGGING_RULES still turns the warnings on.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.atspi.warning=false"));
  QApplication application(argc, argv);
  // Wayland shells find the menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(VARNOK_APP_ID));
  varnok::InstallFonts();
  varnok::HoldRunningMark();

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
  InstanceControl1.SetWindow(CalcMargin.windowHandle());
  return application.exec();
}
