// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

namespace varnok {

QStringList InstallFonts() {
  QStringList families;
  QDirIterator files(QStringLiteral(":/fonts"), QDir::Files);
  while (files.hasNext()) {
    const int id = QFontDatabase::addApplicationFont(files.next());
    if (id >= 0) families += QFontDatabase::applicationFontFamilies(id);
  }

  const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
  for (const char* face : {"MS Sans Serif", "Arial", "Segoe UI"}) {
    QFont::insertSubstitutions(QString::fromLatin1(face), sans);
  }
  QFont::insertSubstitutions(QString::fromUtf16(kCaptionFace),
                             {QStringLiteral("Comfortaa"), QStringLiteral("Liberation Sans")});
  return families;
}

bool HasCaptionFace() {
  // The families themselves: hasFamily() would also follow the system's aliases.
  return QFontDatabase::families().contains(QString::fromUtf16(kCaptionFace), Qt::CaseInsensitive);
}

}  // namespace varnok
