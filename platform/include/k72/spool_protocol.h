// The wire protocol of the spooler service k72spoold, shared by the service,
// the platform's spooler calls, the benchmark and the test support.
// Requests and records of the spooler protocol. Every request is one frame:
// the operation number, then its fields. Every reply is one frame: a Windows
// error number (0 for success), then the operation's fields.
//
// A printer handle is one connection: OpenPrinter (or AddPrinter) turns the
// fresh connection into the handle; the calls on that handle travel on it,
// and closing the connection closes the handle. Calls without a handle use
// a connection of their own for one request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "k72/spool_wire.h"

namespace k72::spool {

enum class Op : uint32_t {
  kPing = 1,
  kShutdown,
  // handle setup
  kOpenPrinter,  // opt name, opt datatype, desired access, has-defaults, devmode blob -> kind, granted
  kAddPrinter,   // PrinterRec -> (connection becomes the printer's handle)
  // on a printer handle
  kGetPrinter,     // -> PrinterRec
  kSetPrinter,     // level, command, has-record, PrinterRec
  kDeletePrinter,
  kGetData,        // key, value -> type, data
  kSetData,        // key, value, type, data
  kEnumData,       // key -> count, (name, type, data)*
  kDeleteData,     // key, value
  kStartDoc,       // doc name, opt output, opt datatype (+ descriptor of the output file) -> job id
  kStartPage,
  kEndPage,
  kWrite,          // data -> written
  kRead,           // max -> data
  kEndDoc,
  kAbort,
  kGetJob,         // id -> JobRec
  kSetJob,         // id, command
  kEnumJobs,       // first, count -> n, JobRec*
  kEnumForms,      // -> n, FormRec*
  kGetDriver,      // -> DriverRec
  // without a handle
  kEnumPrinters,   // -> n, PrinterRec*
  kEnumDrivers,    // -> n, DriverRec*
  kAddDriver,      // DriverRec
  kDeleteDriver,   // name
  kDriverDirectory,  // -> path
  kEnumPorts,      // -> n, PortRec*
  kAddPort,        // PortRec
  kDeletePort,     // name
  kEnumMonitors,   // -> n, MonitorRec*
  kAddMonitor,     // name, library
  kDeleteMonitor,  // name
  kClose,          // ends the handle's open document, then the connection closes
  kDeviceChange,   // device instance id, present -> queue name
};

// What an opened handle is.
enum class HandleKind : uint32_t { Server = 1, Printer = 2, PortRead = 3 };

struct PrinterRec {
  std::u16string name, share, port, driver, comment, location, sepfile, print_processor, datatype, parameters;
  std::u16string monitor;  // language monitor of the queue, empty for none
  std::vector<uint8_t> devmode;
  uint32_t attributes = 0, priority = 1, default_priority = 0, start_time = 0, until_time = 0, status = 0,
           jobs = 0, average_ppm = 0;
};

struct JobRec {
  uint32_t id = 0;
  std::u16string printer, machine, user, document, datatype;
  std::optional<std::u16string> status_text;
  uint32_t status = 0, priority = 1, position = 0, total_pages = 0, pages_printed = 0;
  uint64_t submitted_ms = 0;  // Unix time in milliseconds
  uint64_t size = 0;
};

struct FormRec {
  uint32_t flags = 0;
  std::u16string name;
  int32_t cx = 0, cy = 0, left = 0, top = 0, right = 0, bottom = 0;
};

struct DriverRec {
  uint32_t version = 3;
  std::u16string name, environment, driver_path, data_file, config_file, help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string monitor, default_datatype;
};

// kind: "device", "socket" or "file".
struct PortRec {
  std::u16string name, kind, path;
};

struct MonitorRec {
  std::u16string name, library;
};

void put(Writer& w, const PrinterRec& r);
void put(Writer& w, const JobRec& r);
void put(Writer& w, const FormRec& r);
void put(Writer& w, const DriverRec& r);
void put(Writer& w, const PortRec& r);
void put(Writer& w, const MonitorRec& r);
void get(Reader& r, PrinterRec& out);
void get(Reader& r, JobRec& out);
void get(Reader& r, FormRec& out);
void get(Reader& r, DriverRec& out);
void get(Reader& r, PortRec& out);
void get(Reader& r, MonitorRec& out);

template <class Rec>
void put_list(Writer& w, const std::vector<Rec>& list) {
  w.u32(static_cast<uint32_t>(list.size()));
  for (const auto& rec : list) put(w, rec);
}

template <class Rec>
std::vector<Rec> get_list(Reader& r) {
  uint32_t n = r.u32();
  std::vector<Rec> list;
  for (uint32_t i = 0; i < n && r.ok(); ++i) get(r, list.emplace_back());
  return list;
}

// The socket of the service in the root's run folder.
std::string socket_path();

}  // namespace k72::spool
