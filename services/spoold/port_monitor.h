// The built-in port monitor: writes to and reads from a port's endpoint (a
// character device, a Unix socket, or a file), through the same function
// table a language monitor sits on.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "k72/spool_protocol.h"
#include "win/windows.h"
#include "win/winsplp.h"

namespace k72::spoold {

// How the port monitor learns a port's endpoint from its name.
using PortLookup = std::function<std::optional<spool::PortRec>(const std::u16string& name)>;
void set_port_lookup(PortLookup lookup);

// The monitor table (OpenPort, StartDocPort, WritePort, ReadPort,
// EndDocPort, ClosePort, GetPrinterDataFromPort filled in).
LPMONITOREX builtin_port_monitor();

// Platform milliseconds a ReadPort waits for the printer before it returns
// 0 bytes, and a WritePort waits for the endpoint to take data.
inline constexpr uint64_t kReadTimeoutMs = 500;
inline constexpr std::chrono::milliseconds kReadFloor{100};
inline constexpr uint64_t kWriteTimeoutMs = 30000;

}  // namespace k72::spoold
