// The spooler's wire protocol on any bytes, without a running service: the
// input is the byte stream a client sends on one connection. The frames are
// read by the wire's recv_frame (with a frame budget, as the service reads a
// plain user's), each one decoded by the service's own request decoding
// (dispatch.h) against a stand-in service that accepts every call and
// answers with records made of what it was given, and each reply is read
// back with the client's record readers. Nothing may read outside a frame,
// crash or leak; a reply is always an error number and its fields.
//
// Without libFuzzer: `spool_protocol_fuzz --write-seeds DIR` writes one seed
// per operation (a well-formed request stream), anything else replays seeds
// and mutations of them.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dispatch.h"
#include "k72/spool_protocol.h"
#include "k72/spool_wire.h"
#include "store.h"

namespace {

using namespace k72;
using spool::Op;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "spool_protocol_fuzz: %s\n", what);
  std::abort();
}

// What the dispatch may touch of a handle's session.
struct StandInSession {
  spool::HandleKind kind = spool::HandleKind::Server;
  // Being an administrator lets kShutdown take its accepting branch. The stop flag it sets is not
  // acted on in the loop below.
  bool admin = true;
  bool opened = false;
};

// Accepts every call; records answered are built from the decoded fields,
// so that the reply encoding runs on what the input carried.
struct StandInService {
  std::u16string last;  // the last string decoded, echoed back
  uint32_t calls = 0;

  uint32_t open_printer(StandInSession& s, const std::optional<std::u16string>& name,
                        const std::optional<std::u16string>&, uint32_t, bool) {
    ++calls;
    // The kind follows the presence of a name, so the input decides which of the two values the
    // reply carries. Without a name the last string stays as it was.
    s.kind = name ? spool::HandleKind::Printer : spool::HandleKind::Server;
    s.opened = true;
    if (name) last = *name;
    return 0;
  }
  uint32_t add_printer(StandInSession& s, spool::PrinterRec rec) {
    ++calls;
    s.kind = spool::HandleKind::Printer;
    last = rec.name;
    return 0;
  }
  uint32_t get_printer(StandInSession&, spool::PrinterRec& out) {
    out.name = out.port = out.driver = last;
    // The blob's length follows the string: a last string of nine code units gives nine bytes, an
    // empty one an empty blob. The input thus steers the lengths that the encoder has to handle.
    out.devmode.assign(last.size(), 7);
    return 0;
  }
  uint32_t set_printer(StandInSession&, uint32_t, uint32_t, const spool::PrinterRec& rec) {
    last = rec.comment;
    return 0;
  }
  uint32_t delete_printer(StandInSession&) { return 0; }
  uint32_t enum_printers(StandInSession& s, std::vector<spool::PrinterRec>& out) {
    // emplace_back returns the new element, which is filled in place.
    get_printer(s, out.emplace_back());
    return 0;
  }
  uint32_t get_data(StandInSession&, const std::u16string& key, const std::u16string& value,
                    k72::spoold::DataValue& out) {
    out.name = value;
    out.type = static_cast<uint32_t>(key.size());
    // The key's UTF-16 units are handed back as raw bytes. A key of three units gives type 3 and
    // six bytes of data.
    out.data.assign(reinterpret_cast<const uint8_t*>(key.data()),
                    reinterpret_cast<const uint8_t*>(key.data() + key.size()));
    return 0;
  }
  uint32_t set_data(StandInSession&, const std::u16string& key, const k72::spoold::DataValue& v) {
    last = key + v.name;
    return 0;
  }
  uint32_t enum_data(StandInSession& s, const std::u16string& key, std::vector<k72::spoold::DataValue>& out) {
    // The value's name is the last string of an earlier request, so the answer mixes data from two
    // frames.
    get_data(s, key, last, out.emplace_back());
    return 0;
  }
  uint32_t delete_data(StandInSession&, const std::u16string&, const std::u16string&) { return 0; }
  uint32_t start_doc(StandInSession&, const std::u16string& doc, const std::optional<std::u16string>&,
                     const std::optional<std::u16string>&, int output_fd, uint32_t& id) {
    // The input arrives by plain send(), which carries no descriptors, and dispatch() turns a
    // missing output into -1. A descriptor here would mean that one was made up on the way.
    if (output_fd >= 0) fail("a descriptor reached StartDoc though none was passed");
    last = doc;
    id = 1;
    return 0;
  }
  uint32_t start_page(StandInSession&) { return 0; }
  uint32_t end_page(StandInSession&) { return 0; }
  uint32_t write(StandInSession&, const std::vector<uint8_t>& data, uint32_t& written) {
    written = static_cast<uint32_t>(data.size());
    return 0;
  }
  uint32_t read(StandInSession&, uint32_t max, std::vector<uint8_t>& out) {
    // The cap keeps a request for 4294967295 bytes from allocating 4 GiB. A request for 0 gives an
    // empty blob, which is a valid reply.
    out.assign(std::min<uint32_t>(max, 4096), 0x55);
    return 0;
  }
  uint32_t end_doc(StandInSession&) { return 0; }
  uint32_t abort_doc(StandInSession&) { return 0; }
  void close_session(StandInSession& s, bool) { s.opened = false; }
  uint32_t get_job(StandInSession&, uint32_t id, spool::JobRec& out) {
    out.id = id;
    out.document = last;
    out.status_text = last;
    return 0;
  }
  uint32_t set_job(StandInSession&, uint32_t, uint32_t) { return 0; }
  uint32_t enum_jobs(StandInSession& s, uint32_t first, uint32_t count, std::vector<spool::JobRec>& out) {
    // At most three records, however large the count. The ids may wrap, which is defined for
    // unsigned numbers: a first of 4294967295 gives 4294967295, 0 and 1.
    for (uint32_t i = 0; i < std::min<uint32_t>(count, 3); ++i) get_job(s, first + i, out.emplace_back());
    return 0;
  }
  uint32_t enum_forms(StandInSession&, std::vector<spool::FormRec>& out) {
    out.emplace_back().name = last;
    return 0;
  }
  uint32_t get_driver(StandInSession&, spool::DriverRec& out) {
    out.name = last;
    // Two entries, so that the list inside a record is encoded too, not just the record's plain
    // strings.
    out.dependent_files = {last, last};
    return 0;
  }
  uint32_t enum_drivers(std::vector<spool::DriverRec>& out) {
    out.emplace_back().name = last;
    return 0;
  }
  uint32_t add_driver(StandInSession&, spool::DriverRec rec) {
    last = rec.name;
    return 0;
  }
  uint32_t delete_driver(StandInSession&, const std::u16string& name) {
    last = name;
    return 0;
  }
  uint32_t enum_ports(std::vector<spool::PortRec>& out) {
    out.push_back({last, u"socket", last});
    return 0;
  }
  uint32_t add_port(StandInSession&, const spool::PortRec& rec) {
    last = rec.path;
    return 0;
  }
  uint32_t delete_port(StandInSession&, const std::u16string&) { return 0; }
  uint32_t enum_monitors(std::vector<spool::MonitorRec>& out) {
    out.push_back({last, last});
    return 0;
  }
  uint32_t add_monitor(StandInSession&, const spool::MonitorRec& rec) {
    last = rec.library;
    return 0;
  }
  uint32_t delete_monitor(StandInSession&, const std::u16string&) { return 0; }
  uint32_t device_change(StandInSession&, const std::u16string& id, bool, std::u16string& queue) {
    queue = id;
    return 0;
  }
};

// Reads a reply as the client would: the error number, then the fields of
// the operation that was asked.
void read_reply(Op op, const std::vector<uint8_t>& bytes) {
  spool::Reader r(bytes);
  // The reply does not repeat the operation, so the caller has to pass the one it read from the
  // request.
  uint32_t err = r.u32();
  if (!r.ok()) fail("a reply without its error number");
  if (err) {
    // Mirrors the end of dispatch(), which appends fields only on success.
    if (!r.at_end()) fail("an error reply with fields");
    return;
  }
  // Each case has to match what dispatch() encodes for the operation. If an operation there gains
  // a reply field, it needs a case here as well, or the check for leftover bytes at the end fails.
  switch (op) {
    case Op::kGetPrinter: { spool::PrinterRec p; get(r, p); break; }
    case Op::kEnumPrinters: (void)spool::get_list<spool::PrinterRec>(r); break;
    case Op::kGetJob: { spool::JobRec j; get(r, j); break; }
    case Op::kEnumJobs: (void)spool::get_list<spool::JobRec>(r); break;
    case Op::kEnumForms: (void)spool::get_list<spool::FormRec>(r); break;
    case Op::kGetDriver: { spool::DriverRec d; get(r, d); break; }
    case Op::kEnumDrivers: (void)spool::get_list<spool::DriverRec>(r); break;
    case Op::kEnumPorts: (void)spool::get_list<spool::PortRec>(r); break;
    case Op::kEnumMonitors: (void)spool::get_list<spool::MonitorRec>(r); break;
    case Op::kGetData: r.u32(); r.blob(); break;
    case Op::kEnumData: {
      uint32_t n = r.u32();
      // The count comes from the reply itself, so the loop also stops at the first failed read; a
      // wrong count could otherwise keep it going for up to four billion rounds.
      for (uint32_t i = 0; i < n && r.ok(); ++i) { r.str(); r.u32(); r.blob(); }
      break;
    }
    case Op::kRead: r.blob(); break;
    case Op::kDeviceChange: r.str(); break;
    // Replies of a single word: the process id, the handle's kind (for two operations), the job's
    // id and the number of bytes written.
    case Op::kPing: case Op::kOpenPrinter: case Op::kAddPrinter: case Op::kStartDoc: case Op::kWrite:
      r.u32();
      break;
    default: break;
  }
  // Both halves matter: a failed read means that the encoder wrote too little, bytes left over
  // that it wrote too much.
  if (!r.ok() || !r.at_end()) fail("a reply the client cannot read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 4 MiB (4194304 bytes) are passed over.
  if (size > (4u << 20)) return 0;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  // The sending needs its own thread: a socket buffer holds only so much, and sending a large
  // input before reading any of it would block for good.
  std::thread writer([&] {
    size_t done = 0;
    while (done < size) {
      // The reading side may close first. MSG_NOSIGNAL turns that into an error return, where
      // SIGPIPE would kill the process. One send may also take just part of the data, hence the
      // loop.
      ssize_t k = ::send(sv[1], data + done, size - done, MSG_NOSIGNAL);
      if (k <= 0) break;
      done += static_cast<size_t>(k);
    }
    ::shutdown(sv[1], SHUT_WR);
  });
  StandInService svc;
  StandInSession session;
  // 64 MiB, well above the largest input. What recv_frame charges has to be given back once the
  // frame is done with.
  spool::FrameBudget budget(64u << 20);
  std::vector<uint8_t> frame;
  // The bound ends inputs that consist of a great many tiny frames.
  for (int frames = 0; frames < 4096; ++frames) {
    int passed = -1;
    bool got = spool::recv_frame(sv[0], frame, &passed, &budget);
    if (passed >= 0) fail("a descriptor arrived though none was sent");
    if (!got) {
      // A receive that fails midway can have charged the budget already. The code relies on the
      // frame's size being the amount still charged, after a failure as after a success.
      budget.give(frame.size());
      break;
    }
    bool close = false, stop = false;
    // The operation is decoded a second time, apart from dispatch(), lowest byte first: 7, 0, 0, 0
    // gives 7. The top byte is widened to unsigned before the shift, as a set high bit would not
    // fit an int. A frame shorter than four bytes counts as operation 0.
    Op op = frame.size() >= 4 ? static_cast<Op>(frame[0] | frame[1] << 8 | frame[2] << 16 |
                                                static_cast<uint32_t>(frame[3]) << 24)
                              : Op{0};
    spool::Writer reply = k72::spoold::dispatch(svc, session, frame, passed, close, stop);
    // Given back before the reply is read; the reply does not need the frame any more.
    budget.give(frame.size());
    read_reply(op, reply.bytes());
    if (close) break;
  }
  if (budget.held() != 0) fail("the frame budget does not come back to zero");
  ::close(sv[0]);  // the writer's send fails from here on
  // The join comes after the reading end is closed, or a writer blocked on unread data would never
  // return. The writer's own end is closed after the join, as the thread uses it until then.
  writer.join();
  ::close(sv[1]);
  return 0;
}

#ifndef K72_LIBFUZZER
#include "k72test/fuzz_replay.h"

namespace {

// One seed per operation: a well-formed request stream made by the wire's
// own writers and framing, as a client sends it.
int write_seeds(const char* dir) {
  using spool::Writer;
  spool::PrinterRec printer;
  printer.name = u"K72 Queue";
  printer.port = u"USB001";
  printer.driver = u"K72 Driver";
  printer.devmode.assign(220, 1);
  spool::DriverRec driver;
  driver.name = u"K72 Driver";
  driver.environment = u"Linux x86_64";
  driver.driver_path = u"k72drv.so";
  driver.dependent_files = {u"k72b.dat", u"color.ini"};
  // The first part becomes the seed's file name, the second the frames of one connection in
  // sending order.
  std::vector<std::pair<std::string, std::vector<Writer>>> seeds;
  // Starts a request the way dispatch() reads it, with the operation as the first word; the fields
  // are added behind it.
  auto frame = [](Op op) {
    Writer w;
    w.u32(static_cast<uint32_t>(op));
    return w;
  };
  auto one = [&](const char* name, Writer w) { seeds.push_back({name, {w}}); };
  one("ping", frame(Op::kPing));
  one("shutdown", frame(Op::kShutdown));
  {
    Writer w = frame(Op::kOpenPrinter);
    // In the order dispatch() reads them: name, no datatype, access, a nonzero word for defaults,
    // then the devmode.
    w.opt(u"K72 Queue").opt(nullptr).u32(8).u32(1).blob(printer.devmode);
    Writer add = frame(Op::kAddPrinter);
    put(add, printer);
    Writer set = frame(Op::kSetPrinter);
    set.u32(2).u32(0);
    put(set, printer);
    Writer doc = frame(Op::kStartDoc);
    // The output is left absent because a seed is a plain byte stream and can carry no descriptor.
    doc.str(u"Disc").opt(nullptr).opt(u"RAW");
    Writer write = frame(Op::kWrite);
    std::vector<uint8_t> bytes(300, 0x1b);
    write.blob(bytes);
    Writer read = frame(Op::kRead);
    read.u32(64);
    // A full document from open to close, so that mutations start from a stream in which each
    // request has its usual forerunners.
    seeds.push_back({"document", {w, doc, frame(Op::kStartPage), write, frame(Op::kEndPage), read,
                                  frame(Op::kEndDoc), frame(Op::kClose)}});
    seeds.push_back({"printer", {add, frame(Op::kGetPrinter), set, frame(Op::kDeletePrinter)}});
    // This stream has no kClose, so a replay ends when the reader finds the stream finished.
    seeds.push_back({"aborted", {w, doc, write, frame(Op::kAbort)}});
  }
  {
    Writer get = frame(Op::kGetData), set = frame(Op::kSetData), en = frame(Op::kEnumData),
           del = frame(Op::kDeleteData);
    get.str(u"PrinterDriverData").str(u"FileOut");
    // The number 1 as four bytes, lowest first, to go with type 4, a registry DWORD.
    std::vector<uint8_t> dword{1, 0, 0, 0};
    set.str(u"PrinterDriverData").str(u"FileOut").u32(4).blob(dword);
    en.str(u"PrinterDriverData");
    del.str(u"PrinterDriverData").str(u"FileOut");
    seeds.push_back({"data", {set, get, en, del}});
  }
  {
    Writer get = frame(Op::kGetJob), set = frame(Op::kSetJob), en = frame(Op::kEnumJobs);
    get.u32(3);
    set.u32(3).u32(1);
    en.u32(0).u32(10);
    seeds.push_back({"jobs", {get, set, en, frame(Op::kEnumForms), frame(Op::kGetDriver)}});
  }
  {
    Writer add = frame(Op::kAddDriver), del = frame(Op::kDeleteDriver);
    put(add, driver);
    del.str(u"K72 Driver");
    seeds.push_back({"drivers", {frame(Op::kEnumDrivers), add, del, frame(Op::kDriverDirectory)}});
  }
  {
    Writer add = frame(Op::kAddPort), del = frame(Op::kDeletePort);
    put(add, spool::PortRec{u"IP_1", u"socket", u"127.0.0.1:9100"});
    del.str(u"IP_1");
    Writer madd = frame(Op::kAddMonitor), mdel = frame(Op::kDeleteMonitor);
    put(madd, spool::MonitorRec{u"K72 Monitor", u"k72mon.so"});
    mdel.str(u"K72 Monitor");
    seeds.push_back({"ports", {frame(Op::kEnumPorts), add, del, frame(Op::kEnumMonitors), madd, mdel,
                               frame(Op::kEnumPrinters)}});
  }
  {
    Writer w = frame(Op::kDeviceChange);
    w.str(u"USB\\VID_0000&PID_0072\\1").u32(1);
    one("device", w);
  }
  // The frames go through send_frame on a socket, as a client's do, and the
  // bytes that arrive are the seed.
  for (auto& [name, frames] : seeds) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 1;
    // All frames are sent before anything is read, so a seed has to fit into the socket's buffer
    // or send_frame would wait for a reader that does not exist. Closing the sending end
    // afterwards gives the read loop its end of file.
    for (auto& f : frames)
      if (!spool::send_frame(sv[1], f.bytes())) return 1;
    ::close(sv[1]);
    std::string bytes;
    char buf[4096];
    for (ssize_t k; (k = ::read(sv[0], buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(k));
    ::close(sv[0]);
    std::string path = std::string(dir) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose is tested first, so the file is closed after a short write too. Its result counts
    // because buffered bytes may fail to reach the disk only then.
    if (std::fclose(out) != 0 || !ok) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Taken only with exactly one directory argument; any other command line goes to the replay.
  if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return write_seeds(argv[2]);
  return k72test::fuzz_replay(argc, argv);
}
#endif
