/*
 * Runs a built program through the shell with popen, merging its error output into the captured
 * text, and turns the wait status into a plain exit code.
 */
#include "k72test/programs.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace k72test {

std::filesystem::path build_dir() {
  const char* dir = std::getenv("K72_BUILD_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

ProgramResult run(const std::string& program, const std::string& args) {
  std::string command = (build_dir() / "bin" / program).string() + " " + args + " 2>&1";
  ProgramResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buf[4096];
  size_t n = 0;
  while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = pipe ? ::pclose(pipe) : -1;
  // When popen fails, status stays -1, which WIFEXITED rejects, so the result is -1 too.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace k72test
