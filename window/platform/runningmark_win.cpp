// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <windows.h>

#include "runningmark.h"
#include "usersid_win.h"

namespace varnok {

void HoldRunningMark(const QString& prefix) {
  const std::wstring sid = SidText(CurrentUserSid());
  if (sid.empty()) return;
  const PSECURITY_DESCRIPTOR security = UserOnlySecurity(sid);
  if (!security) return;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  const std::wstring name = prefix.toStdWString() + L".Running." + sid;
  // The handle stays open: the kernel closes it when the process ends, and
  // the mutex goes with the last copy that held it. One made by someone else
  // first serves as well, as long as this user may open it.
  CreateMutexW(&attributes, FALSE, name.c_str());
  LocalFree(security);
}

}  // namespace varnok
