// Administration of the service: liveness, shutdown, the port table and
// queues with their language monitor.
#include "client.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "win/windows.h"

using namespace k72::spool;

namespace k72::spooler {

// The qualified name is needed: a plain socket_path() would find this function first and call
// itself without end.
std::string socket_path() { return k72::spool::socket_path(); }

// Sends a ping and reads the process number from the reply. Every error gives 0, so 0 stands for a
// service that didn't answer properly.
int service_pid() {
  Reply reply = call(request(Op::kPing));
  if (reply.error != 0) return 0;
  Reader r = reply.fields();
  return static_cast<int>(r.u32());
}

// Each call costs a full ping, and the answer holds only for that moment.
bool is_running() { return service_pid() != 0; }

uint32_t shutdown() { return call(request(Op::kShutdown)).error; }

// Reports a device as arrived (1) or gone (0) and gets back a queue name. The caller may pass a
// null queue if it has no use for the name; on an error *queue is left untouched.
uint32_t device_change(const std::u16string& instance_id, bool present, std::u16string* queue) {
  Writer w = request(Op::kDeviceChange);
  w.str(instance_id);
  w.u32(present ? 1 : 0);
  Reply reply = call(w);
  if (reply.error != 0) return reply.error;
  Reader r = reply.fields();
  std::u16string q = r.str();
  if (queue) *queue = q;
  return 0;
}

uint32_t add_port(const Port& port) {
  Writer w = request(Op::kAddPort);
  // The record is filled by position, in the order name, kind, path.
  put(w, PortRec{k72::to_utf16(port.name), k72::to_utf16(port.kind), k72::to_utf16(port.path)});
  return call(w).error;
}

uint32_t delete_port(const std::string& name) {
  Writer w = request(Op::kDeletePort);
  w.str(k72::to_utf16(name));
  return call(w).error;
}

uint32_t list_ports(std::vector<Port>& out) {
  Reply reply = call(request(Op::kEnumPorts));
  if (reply.error != 0) return reply.error;
  Reader r = reply.fields();
  // The list is cleared only once the reply is known to be good, so a failed call leaves the
  // caller's old entries in place.
  out.clear();
  for (const auto& p : get_list<PortRec>(r))
    out.push_back({k72::to_utf8(p.name), k72::to_utf8(p.kind), k72::to_utf8(p.path)});
  return ERROR_SUCCESS;
}

uint32_t add_queue(const Queue& q) {
  // Only name, port, driver, monitor and attributes are taken from the queue. The other fields of
  // the record keep their defaults.
  PrinterRec rec;
  rec.name = k72::to_utf16(q.name);
  rec.port = k72::to_utf16(q.port);
  // An empty driver name selects the built-in default driver, so a caller may leave it out.
  rec.driver = q.driver.empty() ? std::u16string(u"Vorn K-72B(1xx)") : k72::to_utf16(q.driver);
  rec.monitor = k72::to_utf16(q.monitor);
  rec.attributes = q.attributes;
  Writer w = request(Op::kAddPrinter);
  put(w, rec);
  return call(w).error;  // the connection (and so the new handle) closes with the reply
}

uint32_t list_queues(std::vector<Queue>& out) {
  Reply reply = call(request(Op::kEnumPrinters));
  if (reply.error != 0) return reply.error;
  Reader r = reply.fields();
  out.clear();
  // The entries are built by position: a change to the order of Queue's members must be made here
  // too. As in list_ports, the caller's list survives a failed call.
  for (const auto& p : get_list<PrinterRec>(r))
    out.push_back({k72::to_utf8(p.name), k72::to_utf8(p.port), k72::to_utf8(p.driver), k72::to_utf8(p.monitor),
                   p.attributes, p.status, p.jobs});
  return ERROR_SUCCESS;
}

// Turns the codes returned by the functions above into text for people. A code without a case
// still gives something to search for: 9999 becomes "error 9999".
std::string error_text(uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS: return "success";
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid handle";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_INSUFFICIENT_BUFFER: return "buffer too small";
    case ERROR_INVALID_NAME: return "invalid name";
    case ERROR_INVALID_LEVEL: return "invalid level";
    case ERROR_ALREADY_EXISTS: return "already exists";
    case ERROR_MORE_DATA: return "more data is available";
    case ERROR_BUSY: return "in use";
    case ERROR_UNKNOWN_PORT: return "unknown port";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "unknown printer driver";
    case ERROR_INVALID_PRINTER_NAME: return "unknown or invalid printer name";
    case ERROR_PRINTER_ALREADY_EXISTS: return "printer already exists";
    case ERROR_INVALID_PRINTER_COMMAND: return "invalid printer command";
    case ERROR_INVALID_DATATYPE: return "unsupported data type";
    case ERROR_PRINTER_DRIVER_IN_USE: return "printer driver in use";
    case ERROR_SPL_NO_STARTDOC: return "no document started";
    case ERROR_UNKNOWN_PRINT_MONITOR: return "unknown print monitor";
    case ERROR_INVALID_PRINT_MONITOR: return "invalid print monitor";
    case ERROR_PRINT_MONITOR_IN_USE: return "print monitor in use";
    case ERROR_PRINT_CANCELLED: return "print job cancelled";
    case ERROR_NOT_ENOUGH_QUOTA:
      return "this user's spool quota is used up (wait for earlier jobs to print, or cancel some)";
    case ERROR_DEVICE_NOT_CONNECTED: return "printer not connected";
    case RPC_S_SERVER_UNAVAILABLE: return "the spooler is not running";
    default: return "error " + std::to_string(error);
  }
}

}  // namespace k72::spooler
