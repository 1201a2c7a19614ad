#include "k72/spool_protocol.h"

#include "k72/root.h"

namespace k72::spool {

void put(Writer& w, const PrinterRec& r) {
  for (const auto* s : {&r.name, &r.share, &r.port, &r.driver, &r.comment, &r.location, &r.sepfile,
                        &r.print_processor, &r.datatype, &r.parameters, &r.monitor})
    w.str(*s);
  w.blob(r.devmode);
  for (uint32_t v : {r.attributes, r.priority, r.default_priority, r.start_time, r.until_time, r.status, r.jobs,
                     r.average_ppm})
    w.u32(v);
}

void get(Reader& r, PrinterRec& out) {
  for (auto* s : {&out.name, &out.share, &out.port, &out.driver, &out.comment, &out.location, &out.sepfile,
                  &out.print_processor, &out.datatype, &out.parameters, &out.monitor})
    *s = r.str();
  out.devmode = r.blob();
  for (auto* v : {&out.attributes, &out.priority, &out.default_priority, &out.start_time, &out.until_time,
                  &out.status, &out.jobs, &out.average_ppm})
    *v = r.u32();
}

void put(Writer& w, const JobRec& r) {
  w.u32(r.id);
  for (const auto* s : {&r.printer, &r.machine, &r.user, &r.document, &r.datatype}) w.str(*s);
  w.opt(r.status_text);
  for (uint32_t v : {r.status, r.priority, r.position, r.total_pages, r.pages_printed}) w.u32(v);
  w.u64(r.submitted_ms).u64(r.size);
}

void get(Reader& r, JobRec& out) {
  out.id = r.u32();
  for (auto* s : {&out.printer, &out.machine, &out.user, &out.document, &out.datatype}) *s = r.str();
  out.status_text = r.opt();
  for (auto* v : {&out.status, &out.priority, &out.position, &out.total_pages, &out.pages_printed}) *v = r.u32();
  out.submitted_ms = r.u64();
  out.size = r.u64();
}

void put(Writer& w, const FormRec& r) {
  w.u32(r.flags).str(r.name);
  for (int32_t v : {r.cx, r.cy, r.left, r.top, r.right, r.bottom}) w.u32(static_cast<uint32_t>(v));
}

void get(Reader& r, FormRec& out) {
  out.flags = r.u32();
  out.name = r.str();
  for (auto* v : {&out.cx, &out.cy, &out.left, &out.top, &out.right, &out.bottom})
    *v = static_cast<int32_t>(r.u32());
}

void put(Writer& w, const DriverRec& r) {
  w.u32(r.version);
  for (const auto* s : {&r.name, &r.environment, &r.driver_path, &r.data_file, &r.config_file, &r.help_file})
    w.str(*s);
  w.u32(static_cast<uint32_t>(r.dependent_files.size()));
  for (const auto& f : r.dependent_files) w.str(f);
  w.str(r.monitor).str(r.default_datatype);
}

void get(Reader& r, DriverRec& out) {
  out.version = r.u32();
  for (auto* s : {&out.name, &out.environment, &out.driver_path, &out.data_file, &out.config_file, &out.help_file})
    *s = r.str();
  uint32_t n = r.u32();
  out.dependent_files.clear();
  for (uint32_t i = 0; i < n && r.ok(); ++i) out.dependent_files.push_back(r.str());
  out.monitor = r.str();
  out.default_datatype = r.str();
}

void put(Writer& w, const PortRec& r) { w.str(r.name).str(r.kind).str(r.path); }

void get(Reader& r, PortRec& out) {
  out.name = r.str();
  out.kind = r.str();
  out.path = r.str();
}

void put(Writer& w, const MonitorRec& r) { w.str(r.name).str(r.library); }

void get(Reader& r, MonitorRec& out) {
  out.name = r.str();
  out.library = r.str();
}

std::string socket_path() { return (k72::run_dir() / "spooler.sock").string(); }

}  // namespace k72::spool
