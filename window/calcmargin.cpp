// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calcmargin.h"

#include <QAccessible>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "accessibleinterfaces.h"
#include "picture.h"
#include "version.h"

namespace varnok {
namespace {

// Drawn here rather than through QIcon's SVG engine, whose plugin would be
// loaded before the window is first shown.
QIcon WindowIcon() {
  const TPicture picture(QStringLiteral(":/pictures/varnok.svg"));
  QIcon icon;
  for (const int side : {16, 32, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    picture.Render(painter, QRectF(0, 0, side, side));
    icon.addPixmap(pixmap);
  }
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
    CentreOnScreen();
    // An X window manager adds its frame only once the window is mapped; it
    // is known by the time the window is first exposed, or moved to make
    // room for it.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    FormShow();
  }
}

void TCalcMargin::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CentreOnceFramed();
}

bool TCalcMargin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle()) CentreOnceFramed();
  return QWidget::eventFilter(watched, event);
}

void TCalcMargin::CentreOnceFramed() {
  QWindow* window = windowHandle();
  // The widget's own idea of its frame is brought up to date only when the
  // window moves; the platform window knows the frame as soon as it is told.
  if (!shown_ || framed_ || window == nullptr || window->frameMargins().isNull()) return;
  framed_ = true;
  window->removeEventFilter(this);
  CentreOnScreen();
}

void TCalcMargin::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QWindow* window = windowHandle();
  const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
  QRect placed(QPoint(), size().grownBy(frame));
  placed.moveCenter(screen->availableGeometry().center());
  // The client area's place, which the window manager keeps as asked: a
  // place that includes the frame is read differently by each of them.
  setGeometry(QRect(placed.topLeft() + QPoint(frame.left(), frame.top()), size()));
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
