// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace varnok {

void PutTextOnClipboard(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text.left(text.indexOf(QChar(u'\0'))));
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace varnok
