// Runs the project's programs from a test: $K72_BUILD_DIR/bin/<program>
// with a shell argument string, stdout and stderr captured together
// byte for byte.
#pragma once

#include <filesystem>
#include <string>

namespace k72test {

// $K72_BUILD_DIR, or an empty path when it is not set.
std::filesystem::path build_dir();

struct ProgramResult {
  int status = -1;  // exit code; -1 when it could not run or did not exit
  std::string out;
};

// Runs build_dir()/bin/<program> <args> through the shell and waits for it.
ProgramResult run(const std::string& program, const std::string& args);

// A path in single quotes for the shell.
std::string quoted(const std::filesystem::path& p);

}  // namespace k72test
