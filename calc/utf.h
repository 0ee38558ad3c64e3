// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Conversions between the core's UTF-16 texts and UTF-8, for messages,
// the driver and tests. Never throw; malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace varnok
