// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Passing texts between Qt and the calculation core, which works on UTF-16
// strings of the standard library. Both sides hold UTF-16, so nothing is
// converted, only viewed or copied.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace varnok {

// A view of the string's characters; valid while the string lives unchanged.
inline std::u16string_view AsU16(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace varnok
