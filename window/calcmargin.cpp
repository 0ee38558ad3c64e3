// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calcmargin.h"

#include <QAccessible>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "accessibleinterfaces.h"
#include "picture.h"
#include "version.h"
#include "windowframe.h"

namespace varnok {
namespace {

// The renderings made at build time at these very sizes
// (VARNOK_WINDOW_ICON_SIDES), taken as they are: not through QIcon's SVG
// engine, whose plugin would be loaded before the window is first shown, nor
// through a painter, whose engine the first paint sets up soon enough.
QIcon WindowIcon() {
  const TPicture picture(QStringLiteral(":/pictures/varnok.svg"));
  QIcon icon;
  for (const int side : {16, 32, 64})
    icon.addPixmap(QPixmap::fromImage(picture.Image(QSize(side, side))));
  return icon;
}

}  // namespace

TCalcMargin::TCalcMargin(const TFormatSettings& settings, QWidget* parent)
    // Our accessible interfaces are installed before the first widget is.
    : QWidget((InstallAccessibleInterfaces(), parent),
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      settings_(settings) {
  setObjectName(QStringLiteral("CalcMargin"));
  setWindowTitle(QStringLiteral("Calculate Margin"));
  setFixedSize(295, 313);
  setWindowIcon(WindowIcon());

  Announcer = new TAnnouncer(this);
  Panel1 = new TMarginPanel(State, settings_, *Announcer, this);
  Panel2 = new TCalculatorPanel(settings_, *Announcer, this);
  Panel3 = new TMinutesPanel(settings_, *Announcer, this);
  Panel2->hide();
  Panel3->hide();

  connect(Panel1->ShowMinutesCalculatorBtn, &QAbstractButton::clicked, this,
          &TCalcMargin::ShowMinutesPanel);
  connect(Panel1->ShowCalculatorBtn, &QAbstractButton::clicked, this,
          &TCalcMargin::ShowCalculatorPanel);
  connect(Panel3->ShowVarnokBtn, &QAbstractButton::clicked, this, &TCalcMargin::ShowMarginPanel);
  connect(Panel3->ShowCalculatorBtn2, &QAbstractButton::clicked, this,
          &TCalcMargin::ShowCalculatorPanel);
  connect(Panel2, &TCalculatorPanel::closeRequested, this, &TCalcMargin::ShowMarginPanel);

  FormCreate();
}

void TCalcMargin::FormCreate() {
  State.GSTrate = 15 * 10000;
  State.GST = GSTFromRate(State.GSTrate);
  setWindowTitle(QStringLiteral("Calculate Margin ") + GetVersionText(GetVersionNumbers()));
}

void TCalcMargin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    QWindow* window = windowHandle();
    CentreOnScreen(KnownFrame(window).value_or(QMargins()));
    if (window != nullptr) {
      connect(new TFrameWatch(window, this), &TFrameWatch::changed, this,
              &TCalcMargin::FollowFrame);
    }
    FormShow();
  }
}

void TCalcMargin::FollowFrame() {
  const std::optional<QMargins> frame = KnownFrame(windowHandle());
  if (!frame || *frame == centredFrame_) return;
  // An X window manager frames the window only once it is mapped, and may
  // move it to make room for the frame: the first frame always centres it
  // again. KWin may announce a first frame that is not its last, and a frame
  // may change later (another decoration): then the window is centred again
  // only if it still stands where it was put, as the user may have moved it.
  if (framed_ && geometry().topLeft() != centredAt_) return;
  framed_ = true;
  CentreOnScreen(*frame);
}

void TCalcMargin::CentreOnScreen(const QMargins& frame) {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  // The work area leaves out the desktop's panels. Qt falls back to the whole
  // screen where the window manager publishes none (KWin in a Wayland
  // session); this covers one that does not meet the screen at all.
  QRect area = screen->availableGeometry();
  if (area.isEmpty()) area = screen->geometry();
  QRect placed(QPoint(), size().grownBy(frame));
  placed.moveCenter(area.center());
  // The client area's place, which the window manager keeps as asked: a
  // place that includes the frame is read differently by each of them.
  centredFrame_ = frame;
  centredAt_ = placed.topLeft() + QPoint(frame.left(), frame.top());
  setGeometry(QRect(centredAt_, size()));
}

void TCalcMargin::FormShow() {
  for (TNumberEdit* field : Panel1->PriceFields()) field->setText(QString());
  for (TFramePanel* frame : Panel1->FramePanels()) frame->RoundPanelCorners();
  for (TFramePanel* frame : Panel3->FramePanels()) frame->RoundPanelCorners();
}

void TCalcMargin::ShowMarginPanel() {
  ShowPanel(Panel1);
}
void TCalcMargin::ShowCalculatorPanel() {
  ShowPanel(Panel2);
}
void TCalcMargin::ShowMinutesPanel() {
  ShowPanel(Panel3);
}

void TCalcMargin::ShowPanel(QWidget* panel) {
  if (auto* field = qobject_cast<TTextBox*>(focusWidget()); field && !field->Leave()) return;
  // Hiding the panel that holds the focus would hand it on along the focus
  // chain, entering the first field of another panel. The window takes it
  // instead, so no field is entered until the user enters one; the field
  // just left counts as left and runs nothing again.
  if (focusWidget() != nullptr) setFocus(Qt::OtherFocusReason);
  Panel1->setVisible(panel == Panel1);
  Panel2->setVisible(panel == Panel2);
  Panel3->setVisible(panel == Panel3);
  // The calculator is no field: it takes the keys at once and enters nothing.
  if (panel == Panel2) Panel2->Calculator1->setFocus(Qt::OtherFocusReason);
  // The window's children are the shown panel only.
  QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&reordered);
  Announcer->PanelShown(panel);
}

void TCalcMargin::ComeForward() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

}  // namespace varnok
