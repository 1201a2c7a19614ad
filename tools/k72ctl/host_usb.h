// The host's USB printers (character devices /dev/usb/lpN) with their USB
// identifiers, found through libudev when the host has it (loaded at run
// time, so the tools run without it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k72ctl {

struct HostUsbPrinter {
  std::string devnode;  // /dev/usb/lp0
  uint16_t vendor = 0, product = 0;
  std::string serial;   // letters and digits only
};

// Empty with *why set when libudev is missing or cannot list devices.
std::vector<HostUsbPrinter> host_usb_printers(std::string* why);

}  // namespace k72ctl
