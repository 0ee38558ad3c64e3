// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "version.h"

namespace varnok {

VersionNumbers GetVersionNumbers() {
  // Without version resources, the build stamps the project's version in.
  return {VARNOK_VERSION_MAJOR, VARNOK_VERSION_MINOR, VARNOK_VERSION_PATCH, VARNOK_VERSION_TWEAK};
}

}  // namespace varnok
