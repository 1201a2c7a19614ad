// k72ctl port: the spooler's ports and their endpoints.
#include <cstdio>
#include <filesystem>

#include "command.h"
#include "spooler_util.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl port add NAME --socket PATH|--device PATH|--file PATH\n"
    "       k72ctl port list\n"
    "       k72ctl port delete NAME\n"
    "\n"
    "A port (USB001, LPT1:, FILE:) is where a queue's jobs go and its replies\n"
    "come from: a Unix socket a printer emulator listens on, a character device\n"
    "(a real printer, or a pseudo-terminal), or a file the jobs are appended to.\n"
    "list prints \"NAME<TAB>KIND<TAB>PATH\" per port. Needs the spooler running\n"
    "and administrator rights for add and delete.";

int run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "list") {
    std::vector<k72::spooler::Port> ports;
    if (uint32_t err = k72::spooler::list_ports(ports)) return spooler_fail("port", "list", err);
    for (const auto& p : ports) std::printf("%s\t%s\t%s\n", p.name.c_str(), p.kind.c_str(), p.path.c_str());
    return 0;
  }
  if (args.size() == 3 && args[1] == "delete") {
    if (uint32_t err = k72::spooler::delete_port(args[2])) return spooler_fail("port", args[2], err);
    return 0;
  }
  if (args.size() == 5 && args[1] == "add") {
    std::string kind;
    if (args[3] == "--socket") kind = "socket";
    else if (args[3] == "--device") kind = "device";
    else if (args[3] == "--file") kind = "file";
    else return fail("port", "expected --socket, --device or --file, not '" + args[3] + "'");
    std::error_code ec;
    auto path = std::filesystem::absolute(args[4], ec);
    if (ec || args[4].empty()) return fail("port", "invalid path '" + args[4] + "'");
    if (uint32_t err = k72::spooler::add_port({args[2], kind, path.lexically_normal().string()}))
      return spooler_fail("port", args[2], err);
    return 0;
  }
  return fail("port", "bad arguments (see k72ctl port --help)");
}

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(port, "port", "add, list or delete spooler ports", k72ctl::kUsage, k72ctl::run);
