// The decoding of the spooler's requests and the encoding of their replies:
// one frame's operation and fields, taken apart by the wire's Reader, then
// the matching call of the service. A template over the service so that
// the fuzz target runs this same code against a stand-in service.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "k72/spool_protocol.h"
#include "store.h"
#include "win/winerror.h"

namespace k72::spoold {

using spool::Op;
using spool::Reader;
using spool::Writer;

// Decodes one request, runs it and encodes the reply. Sets *close when the
// connection is to end after the reply.
template <class Svc, class Sess>
Writer dispatch(Svc& svc, Sess& s, const std::vector<uint8_t>& frame, int& passed_fd, bool& close,
                bool& stop) {
  // The reader hands out the frame's fields front to back, so each case has to read them in
  // exactly the order in which the client wrote them. The operation number comes first.
  Reader r(frame);
  auto op = static_cast<Op>(r.u32());
  // Results are gathered apart from the reply, because the error number has to stand before them
  // and is known only after the service call.
  Writer fields;
  uint32_t err = ERROR_SUCCESS;
  // True when every read stayed inside the frame and no bytes are left over. Cases with fields ask
  // once, after the last read and before the service is called, so that neither a short frame nor
  // one with extra bytes reaches the service half decoded.
  auto check = [&]() { return r.ok() && r.at_end(); };
  switch (op) {
    case Op::kPing:
      fields.u32(static_cast<uint32_t>(::getpid()));
      break;
    case Op::kShutdown:
      // This just raises the flag. The reply is still built and returned, and the stopping itself
      // is left to the caller.
      if (!s.admin) err = ERROR_ACCESS_DENIED;
      else stop = true;
      break;
    case Op::kOpenPrinter: {
      auto name = r.opt();
      auto datatype = r.opt();
      uint32_t access = r.u32();
      bool has_defaults = r.u32() != 0;
      // The blob has to be read even though it is dropped: left in the frame, it would make
      // check() fail for lack of the end.
      r.blob();  // a devmode for the handle: jobs here carry none
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.open_printer(s, name, datatype, access, has_defaults);
      // Read after the call, since open_printer is what settles the session's kind; the client
      // learns from it what sort of handle it got.
      if (!err) fields.u32(static_cast<uint32_t>(s.kind));
      break;
    }
    case Op::kAddPrinter: {
      spool::PrinterRec rec;
      get(r, rec);
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.add_printer(s, rec);
      if (!err) fields.u32(static_cast<uint32_t>(s.kind));
      break;
    }
    case Op::kGetPrinter: {
      spool::PrinterRec rec;
      err = svc.get_printer(s, rec);
      if (!err) put(fields, rec);
      break;
    }
    case Op::kSetPrinter: {
      // The two reads of one declaration run left to right, so level is the first word and command
      // the second. Joining them as arguments of one call would lose that order.
      uint32_t level = r.u32(), command = r.u32();
      spool::PrinterRec rec;
      get(r, rec);
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.set_printer(s, level, command, rec);
      break;
    }
    case Op::kDeletePrinter:
      err = svc.delete_printer(s);
      break;
    case Op::kGetData: {
      auto key = r.str(), value = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      DataValue v;
      err = svc.get_data(s, key, value, v);
      // The value's name is not sent back, as the client asked by it; kEnumData, where the client
      // does not know the names, sends them.
      if (!err) fields.u32(v.type).blob(v.data);
      break;
    }
    case Op::kSetData: {
      auto key = r.str();
      DataValue v;
      v.name = r.str();
      v.type = r.u32();
      v.data = r.blob();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.set_data(s, key, v);
      break;
    }
    case Op::kEnumData: {
      auto key = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      std::vector<DataValue> list;
      err = svc.enum_data(s, key, list);
      if (!err) {
        // The count goes first because the client reads that many name, type and data groups after
        // it.
        fields.u32(static_cast<uint32_t>(list.size()));
        for (auto& v : list) fields.str(v.name).u32(v.type).blob(v.data);
      }
      break;
    }
    case Op::kDeleteData: {
      auto key = r.str(), value = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.delete_data(s, key, value);
      break;
    }
    case Op::kStartDoc: {
      auto doc = r.str();
      auto output = r.opt();
      auto datatype = r.opt();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      uint32_t id = 0;
      // A descriptor that came with the frame is passed on only when the request names an output.
      // Otherwise the service gets -1, so a stray descriptor is not taken for the document's
      // target. It stays the caller's to close.
      err = svc.start_doc(s, doc, output, datatype, output ? passed_fd : -1, id);
      if (!err) fields.u32(id);
      break;
    }
    case Op::kStartPage:
      err = svc.start_page(s);
      break;
    case Op::kEndPage:
      err = svc.end_page(s);
      break;
    case Op::kWrite: {
      auto data = r.blob();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      uint32_t written = 0;
      err = svc.write(s, data, written);
      // On an error the count is not sent, even if the service wrote part of the data: an error
      // reply carries no fields.
      if (!err) fields.u32(written);
      break;
    }
    case Op::kRead: {
      // The size goes through as the client gave it. Bounding it is the service's part, and both
      // services used with this template do so before they allocate.
      uint32_t max = r.u32();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      std::vector<uint8_t> data;
      err = svc.read(s, max, data);
      if (!err) fields.blob(data);
      break;
    }
    case Op::kEndDoc:
      err = svc.end_doc(s);
      break;
    case Op::kAbort:
      err = svc.abort_doc(s);
      break;
    case Op::kGetJob: {
      uint32_t id = r.u32();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      spool::JobRec job;
      err = svc.get_job(s, id, job);
      if (!err) put(fields, job);
      break;
    }
    case Op::kSetJob: {
      uint32_t id = r.u32(), command = r.u32();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.set_job(s, id, command);
      break;
    }
    case Op::kEnumJobs: {
      uint32_t first = r.u32(), count = r.u32();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      std::vector<spool::JobRec> list;
      err = svc.enum_jobs(s, first, count, list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kEnumForms: {
      std::vector<spool::FormRec> list;
      err = svc.enum_forms(s, list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kGetDriver: {
      spool::DriverRec d;
      err = svc.get_driver(s, d);
      if (!err) put(fields, d);
      break;
    }
    case Op::kEnumPrinters: {
      std::vector<spool::PrinterRec> list;
      err = svc.enum_printers(s, list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kEnumDrivers: {
      std::vector<spool::DriverRec> list;
      err = svc.enum_drivers(list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kAddDriver: {
      spool::DriverRec d;
      get(r, d);
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.add_driver(s, d);
      break;
    }
    case Op::kDeleteDriver: {
      auto name = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.delete_driver(s, name);
      break;
    }
    case Op::kEnumPorts: {
      std::vector<spool::PortRec> list;
      err = svc.enum_ports(list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kAddPort: {
      spool::PortRec port;
      get(r, port);
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.add_port(s, port);
      break;
    }
    case Op::kDeletePort: {
      auto name = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.delete_port(s, name);
      break;
    }
    case Op::kEnumMonitors: {
      std::vector<spool::MonitorRec> list;
      err = svc.enum_monitors(list);
      if (!err) put_list(fields, list);
      break;
    }
    case Op::kAddMonitor: {
      spool::MonitorRec m;
      get(r, m);
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.add_monitor(s, m);
      break;
    }
    case Op::kDeleteMonitor: {
      auto name = r.str();
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      err = svc.delete_monitor(s, name);
      break;
    }
    case Op::kDeviceChange: {
      auto id = r.str();
      bool present = r.u32() != 0;
      if (!check()) { err = ERROR_INVALID_PARAMETER; break; }
      std::u16string queue;
      err = svc.device_change(s, id, present, queue);
      if (!err) fields.str(queue);
      break;
    }
    case Op::kClose:
      // The true marks an orderly end: a document still open is then finished as by kEndDoc rather
      // than aborted.
      svc.close_session(s, true);
      close = true;
      break;
    default:
      // An unknown operation gets an ordinary error reply. The close flag is left alone, so one
      // unknown request does not by itself end the connection.
      err = ERROR_INVALID_FUNCTION;
      break;
  }
  Writer reply;
  reply.u32(err);
  // A failed call is answered by the error number alone. ERROR_ACCESS_DENIED, for example, gives a
  // reply of one word, 5, while a success gives 0 and then the fields.
  if (!err) reply.append(fields);
  return reply;
}


}  // namespace k72::spoold
