// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace varnok {

// Replaces everything on the clipboard with the text, cut at its first NUL.
// An empty text leaves an empty text, not an empty clipboard.
void PutTextOnClipboard(const QString& text);

}  // namespace varnok
