// Who may change the machine-wide hives: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_CONFIG are writable by the administrators of the platform
// root only; everyone may read them and write their own HKEY_CURRENT_USER.
#pragma once

#include <sys/types.h>

#include "handles.h"

namespace k72::reg {

// uid 0, the owner of the root folder, and the users named in <root>/admins
// (one user name or uid a line, '#' starts a comment).
bool is_administrator(uid_t uid);

// The rights a handle to a key of hive gets when desired is asked for:
// generic rights mapped to key rights; MAXIMUM_ALLOWED gives what the caller
// may have. ERROR_ACCESS_DENIED when a right asked for is not the caller's.
LONG grant(Hive hive, REGSAM desired, REGSAM& granted);

}  // namespace k72::reg
