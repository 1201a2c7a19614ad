// Small helpers the spooler commands of k72ctl share.
#pragma once

#include <string>

#include "k72/spooler.h"
#include "win/windows.h"
#include "win/winspool.h"

namespace k72ctl {

// "k72ctl NAME: WHAT: REASON" for a spooler error number.
int spooler_fail(const std::string& command, const std::string& what, uint32_t error);

// Opens a queue by its UTF-8 name; null with the last error set.
HANDLE open_queue(const std::string& name, bool administer);

}  // namespace k72ctl
