// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <windows.h>

#include "runningmark.h"
#include "usersid_win.h"

namespace varnok {

void HoldRunningMark(const QString& name) {
  const std::wstring sid = SidText(CurrentUserSid());
  if (sid.empty()) return;
  const PSECURITY_DESCRIPTOR security = UserOnlySecurity(sid);
  if (!security) return;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
  const std::wstring mark = name.toStdWString() + L".Running." + sid;
  // The handles stay open: the kernel closes them when the process ends, and
  // each mutex goes with the last copy that held it. One made by someone else
  // first serves as well, as long as this user may open it. A mutex, unlike a
  // file mapping, needs no privilege in Global\ (SeCreateGlobalPrivilege);
  // Local\ stays for installers that look only there.
  for (const wchar_t* space : {L"Local\\", L"Global\\"}) {
    CreateMutexW(&attributes, FALSE, (space + mark).c_str());
  }
  LocalFree(security);
}

}  // namespace varnok
