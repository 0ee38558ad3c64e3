// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame that the window manager draws around the program's window, which
// centring it must count: an X window manager adds it only after the window
// is mapped, and may first announce one that is not its last.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <optional>

class QWindow;

namespace varnok {

// The frame around window, in the window's own pixels, once it is known: on
// X11 the frame extents the window manager announces (_NET_FRAME_EXTENTS),
// or Qt's measure of the frame window where it announces none, taken only
// when no side is negative (a frame window not yet grown to its size) and not
// all are 0 (no frame window yet); elsewhere Qt's measure. nullopt while no
// frame is known. Never throws.
std::optional<QMargins> KnownFrame(QWindow* window);

// Tells when window's frame may have changed: when it is exposed or moved,
// and on X11 whenever the window manager announces new frame extents.
// changed() comes from the event loop, never from inside an X event.
class TFrameWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit TFrameWatch(QWindow* window, QObject* parent = nullptr);
  ~TFrameWatch() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Changed();

  QWindow* window_;
  bool pending_ = false;
  // On X11: the window's X window, and the atom of its frame extents.
  quint32 xWindow_ = 0;
  quint32 frameExtents_ = 0;
};

}  // namespace varnok
