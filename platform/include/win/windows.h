// Umbrella header of the Windows-style API provided by the platform layer.
#pragma once

#include "windef.h"
#include "winerror.h"
#if __has_include("winbase.h")
#include "winbase.h"
#endif
#include "winnls.h"
#include "shlobj.h"
#if __has_include("winreg.h")
#include "winreg.h"
#endif
#if __has_include("winspool.h")
#include "winspool.h"
#endif
#include "winsplp.h"
#include "wingdi.h"
#include "winddi.h"
#include "winuser.h"
#include "commctrl.h"
#include "prsht.h"
#include "winddiui.h"
#include "wtsapi32.h"
#include "namedpipe.h"
