// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sign that Varnok runs for this user, for its installer to look for.
#pragma once

#include <QString>

namespace varnok {

// Holds the mark from now until the process ends, whether or not this copy is
// admitted: on Windows the mutex "<name>.Running.<SID>" both in the user's
// session (Local\) and in the namespace all sessions share (Global\), so
// that an installer in another session of the same user sees it too; named
// after the current user's SID and open to that user alone, so that the
// installer need not rely on the executable being locked. Nothing on Linux,
// whose package manager does not ask. Never throws: a copy that cannot make
// the mark (or one of its two mutexes) runs without it.
void HoldRunningMark(const QString& name = QStringLiteral("Varnok"));

}  // namespace varnok
