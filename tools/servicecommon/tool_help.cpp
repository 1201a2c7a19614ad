/*
 * Answers a help request or a wrong argument, and returns -1 when argc shows no arguments at all.
 */
#include "tool_help.h"

#include <cstdio>
#include <cstring>

int tool_command_line(int argc, char** argv, const char* name, const char* help) {
  if (argc <= 1) return -1;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s: %s\n", name, help);
    return 0;
  }
  std::fprintf(stderr, "usage: %s [--help]\n", name);
  return 2;
}
