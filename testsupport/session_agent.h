// What the session stand-ins (k72-session, k72-session-script) have in
// common: started as a child process, ready once their session has a user
// token, ended with SIGTERM, and a log of key="value" lines.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace k72test::agent {

// $K72_BUILD_DIR, or "." when it is not set.
std::filesystem::path build_dir();
// build_dir()/bin/<name>.
std::filesystem::path program(const std::string& name);

// Forks and executes `exe` with `argv` (argv[0] included); `env` is set in
// the child first.
pid_t spawn(const std::filesystem::path& exe, std::vector<std::string> argv,
            const std::vector<std::pair<std::string, std::string>>& env = {});

// Waits up to `tries` times 10 ms until `session` has a user token. False
// (with `error`) when the child `name` exits first (pid becomes -1) or never
// gets there.
bool wait_ready(pid_t& pid, unsigned session, int tries, const std::string& name, std::string* error);

// Ends the child with SIGTERM and reaps it (pid becomes -1): its exit code,
// 128 + the signal that ended it, or -1 when none was running.
int stop(pid_t& pid);

// Ends (SIGTERM) the programs an agent's log says it started, so that a
// test leaves none running; only processes whose executable lies below
// `root` are touched, never a process that reused a pid.
void end_started(const std::filesystem::path& log, const std::filesystem::path& root);

// Value of key="..." (with \n and \" escapes) or key=word in one log line.
std::string field(const std::string& line, const std::string& key);

}  // namespace k72test::agent
