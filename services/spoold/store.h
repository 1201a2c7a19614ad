// Where the spooler keeps printers, ports, drivers, monitors and printer
// data: the registry, below HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Control\Print".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "k72/spooler.h"
#include "k72/spool_protocol.h"

namespace k72::spoold {

using spool::DriverRec;
using spool::MonitorRec;
using spool::PortRec;
using spool::PrinterRec;

inline constexpr const char16_t* kPrintKey = u"SYSTEM\\CurrentControlSet\\Control\\Print";
inline constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr const char16_t* kPortsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Ports";
inline constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
inline constexpr const char16_t* kDriversKey = k72::spooler::kDriversKey;
inline constexpr const char16_t* kDriverDataKey = u"PrinterDriverData";

// The service's own settings: REG_DWORD values of kPrintKey, read when the
// service starts; a value that is missing or not a DWORD has its default.
//   DocumentIdleTimeout - seconds of platform time an open document may go
//                         without its data moving while it holds its port
//                         before it is cancelled; 0: no limit
//   UserSpoolQuotaKB    - KiB of spool data one user's pending jobs may
//                         hold; 0: no quota
inline constexpr const char16_t* kIdleTimeoutValue = u"DocumentIdleTimeout";
inline constexpr uint32_t kIdleTimeoutDefaultSeconds = 5 * 60;
inline constexpr const char16_t* kUserSpoolQuotaValue = u"UserSpoolQuotaKB";
inline constexpr uint32_t kUserSpoolQuotaDefaultKB = 2u << 20;  // 2 GiB

struct ServiceSettings {
  uint64_t idle_timeout_ms = uint64_t{kIdleTimeoutDefaultSeconds} * 1000;  // platform time; 0: none
  uint64_t user_quota_bytes = uint64_t{kUserSpoolQuotaDefaultKB} << 10;   // 0: none
};
ServiceSettings load_service_settings();

// Each call returns a Windows error number.
uint32_t load_printers(std::vector<PrinterRec>& out);
uint32_t save_printer(const PrinterRec& rec);
uint32_t erase_printer(const std::u16string& name);

uint32_t load_ports(std::vector<PortRec>& out);
uint32_t save_port(const PortRec& rec);
uint32_t erase_port(const std::u16string& name);

uint32_t load_drivers(std::vector<DriverRec>& out);
uint32_t save_driver(const DriverRec& rec);
uint32_t erase_driver(const std::u16string& name);

// The staged package (its store INF, a Windows path) a driver or monitor
// was installed from; base is kDriversKey or kMonitorsKey. Empty: none.
uint32_t set_inf_path(const char16_t* base, const std::u16string& name, const std::u16string& inf);
std::u16string inf_path_of(const char16_t* base, const std::u16string& name);

uint32_t load_monitors(std::vector<MonitorRec>& out);
uint32_t save_monitor(const MonitorRec& rec);
uint32_t erase_monitor(const std::u16string& name);

// Printer data below the printer's key; key is a relative key path such as
// "PrinterDriverData".
struct DataValue {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
uint32_t get_data(const std::u16string& printer, const std::u16string& key, const std::u16string& value,
                  DataValue& out);
uint32_t set_data(const std::u16string& printer, const std::u16string& key, const DataValue& value);
uint32_t enum_data(const std::u16string& printer, const std::u16string& key, std::vector<DataValue>& out);
uint32_t delete_data(const std::u16string& printer, const std::u16string& key, const std::u16string& value);

}  // namespace k72::spoold
