// How k72ctl prints a printer-data value: one rule for every command.
#pragma once

#include <string>
#include <vector>

#include "win/windows.h"

namespace k72ctl {

// The value's text by its registry type: a dword in decimal (signed for
// the values of the settings store, whose dwords are 32-bit signed), a
// string or expandable string as its text (in double quotes with
// quote_strings), anything else as hex bytes.
std::string value_text(const std::u16string& name, DWORD type, const std::vector<BYTE>& data, bool quote_strings);

}  // namespace k72ctl
