// k72ctl sub-commands register themselves here; main() dispatches by name.
#pragma once

#include <string>
#include <vector>

namespace k72ctl {

// args[0] is the sub-command's name. Returns the process exit code.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* summary;  // one line for "k72ctl --help"
  const char* usage;    // full text for "k72ctl NAME --help"
  CommandFn run;
};

// Adds a command; used through K72CTL_COMMAND at namespace scope.
bool register_command(const Command& command);

// Prints "k72ctl NAME: MESSAGE" to stderr and returns 1.
int fail(const std::string& name, const std::string& message);

// True when args holds "--help" or "-h".
bool wants_help(const std::vector<std::string>& args);

}  // namespace k72ctl

#define K72CTL_COMMAND(ident, name, summary, usage, fn) \
  static const bool k72ctl_registered_##ident = ::k72ctl::register_command({name, summary, usage, fn})
