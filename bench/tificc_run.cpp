/*
 * Runs tificc as a child process with its output discarded, waits for it and reduces the outcome
 * to one bool.
 */
#include "tificc_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

bool run_tificc(const std::vector<std::string>& args) {
  // Copied because argv needs writable pointers; the first element is the program name.
  std::vector<std::string> all{"tificc"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // tificc's banner would break up the benchmarks' tables.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  // posix_spawnp searches PATH. The chain waits only after a successful spawn, so pid is set
  // before it is read, and death by a signal counts as failure.
  const bool ok = posix_spawnp(&pid, "tificc", &quiet, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  return ok;
}

}  // namespace bench
