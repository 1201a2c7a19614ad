// k72ctl: administration and inspection of a platform root.
#include "command.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace k72ctl {
namespace {

// Built on first use, so a registration made during static initialization finds the table ready.
// The map's order also sorts the command list by name.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}

void print_overview() {
  std::printf("usage: k72ctl COMMAND [ARGS...]\n       k72ctl COMMAND --help\n\ncommands:\n");
  for (const auto& [name, command] : commands()) std::printf("  %-10s %s\n", name.c_str(), command.summary);
}

}  // namespace

// A later command of the same name replaces the earlier one.
bool register_command(const Command& command) {
  commands()[command.name] = command;
  return true;
}

int fail(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "k72ctl %s: %s\n", name.c_str(), message.c_str());
  return 1;
}

bool wants_help(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace k72ctl

int main(int argc, char** argv) {
  using namespace k72ctl;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_overview();
    // Help that was asked for is a success; a bare call is a usage error.
    return args.empty() ? 2 : 0;
  }
  auto it = commands().find(args[0]);
  if (it == commands().end()) {
    std::fprintf(stderr, "k72ctl: unknown command '%s' (see k72ctl --help)\n", args[0].c_str());
    return 2;
  }
  // Help is answered here, before run, wherever it stands after the command name.
  if (args.size() > 1 && wants_help({args.begin() + 1, args.end()})) {
    std::printf("%s\n", it->second.usage);
    return 0;
  }
  // args still starts with the command's own name, so its arguments begin at index 1.
  return it->second.run(args);
}
