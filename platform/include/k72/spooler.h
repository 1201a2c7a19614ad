// Administration of the k72spoold service beyond the Windows-style calls:
// whether it runs, asking it to stop, and the port table (name -> endpoint).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k72::spooler {

// A file of the root: its printer drivers come only from driver packages
// (setup and Plug and Play); the spooler writes no built-in driver entry.
inline constexpr const char* kDriversFromSetupMarker = "drivers-from-setup";

// The registry key of the installed printer drivers (HKEY_LOCAL_MACHINE).
inline constexpr const char16_t* kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";

// The service's socket in the root's run folder.
std::string socket_path();

// True when the service answers on its socket.
bool is_running();
// The service's process id, 0 when it does not answer.
int service_pid();

// Asks the service to exit cleanly (administrators only). Returns a
// Windows error number (0 on success).
uint32_t shutdown();

// Tells the service that a device of the device manager arrived (present)
// or went; on arrival it installs the matching staged driver package and
// answers the queue it made or found (administrators only).
uint32_t device_change(const std::u16string& instance_id, bool present, std::u16string* queue = nullptr);

// kind: "device" (a character device), "socket" (a Unix socket the
// printer or its emulator listens on) or "file".
struct Port {
  std::string name, kind, path;
};
uint32_t add_port(const Port& port);
uint32_t delete_port(const std::string& name);
uint32_t list_ports(std::vector<Port>& out);

// A queue as the tools see it: with the language monitor its port I/O
// passes through (empty: none). add_queue adds it as AddPrinterW does;
// driver empty takes "Vorn K-72B(1xx)".
struct Queue {
  std::string name, port, driver, monitor;
  uint32_t attributes = 0, status = 0, jobs = 0;
};
uint32_t add_queue(const Queue& queue);
uint32_t list_queues(std::vector<Queue>& out);

// A short English text for a Windows error number of the spooler calls.
std::string error_text(uint32_t error);

}  // namespace k72::spooler

namespace k72::spooler {

// Starts the root's spooler service (k72spoold, detached, output to
// <root>/run/spoold.log) after running the delayed file operations, and
// waits until it answers; 0 when it runs (also when it ran already), else a
// Windows error with *message saying why.
uint32_t start_service(std::string* message = nullptr);
// Asks the service to finish and waits until it has gone; 0 when stopped.
uint32_t stop_service(std::string* message = nullptr);

// The in-process path of a job the service plays through a rendering
// driver: the printer handle given to the driver writes and reads here
// instead of through a document of its own.
class JobChannel {
 public:
  // The bytes the driver writes with WritePrinter; *done is how many went.
  virtual bool write(const uint8_t* data, uint32_t size, uint32_t* done) = 0;
  // The printer's replies the driver reads with ReadPrinter.
  virtual bool read(uint8_t* data, uint32_t size, uint32_t* got) = 0;
  // SetJobW level 1 on that handle: the status bits and text the driver
  // reports for a job (a page that failed); ignored unless overridden.
  virtual void report_status(uint32_t /*job_id*/, uint32_t /*status*/, std::u16string_view /*text*/) {}

 protected:
  ~JobChannel() = default;
};

// Printer data that one thread sees in place of the stored values of one
// printer (under "PrinterDriverData") while a DataOverlay lives on it: the
// service gives the driver rendering a job the values that belong to that
// job, whatever other documents wrote meanwhile. Overlays nest.
struct DataOverlayValue {
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
class DataOverlay {
 public:
  DataOverlay(std::u16string printer, std::vector<DataOverlayValue> values);
  ~DataOverlay();
  DataOverlay(const DataOverlay&) = delete;
  DataOverlay& operator=(const DataOverlay&) = delete;
  // The value this thread sees for the printer's value name, or null.
  static const DataOverlayValue* find(std::u16string_view printer, std::u16string_view key, std::u16string_view name);

 private:
  DataOverlay* outer_;
  std::u16string printer_;
  std::vector<DataOverlayValue> values_;
};

// Routes WritePrinter and ReadPrinter on printer (a handle of this process)
// to channel, or back to the service with null; false for a handle that is
// not a spooler handle. The channel outlives the routing.
bool route_to_channel(void* printer, JobChannel* channel);

// A printer data value (key PrinterDriverData) as a number: only a REG_DWORD
// of four bytes counts; missing, another type or another size is nothing.
std::optional<uint32_t> printer_data_dword(void* printer, std::u16string_view name);

}  // namespace k72::spooler
