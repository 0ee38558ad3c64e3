// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The user this process runs as, who names and alone may open the kernel
// objects of the instance limit and the running mark. Needs nothing of Qt.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace varnok {

// This process's user SID; empty when the system cannot say, GetLastError()
// telling why.
std::vector<BYTE> CurrentUserSid();

// The SID as text, "S-1-5-21-..."; empty when it cannot be converted,
// GetLastError() telling why.
std::wstring SidText(const std::vector<BYTE>& sid);

// A security descriptor in which the user of the SID text is the owner and
// the only one let in, nothing being inherited: "O:<sid>D:P(A;;GA;;;<sid>)".
// Null on failure, GetLastError() telling why; free it with LocalFree.
PSECURITY_DESCRIPTOR UserOnlySecurity(const std::wstring& sid);

}  // namespace varnok
