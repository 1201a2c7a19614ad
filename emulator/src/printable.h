// Command texts as the emulator's logs write them: printable ASCII as it
// stands, every other byte (and the backslash) as \xNN. The command log
// separates its fields by blanks, so it escapes the blank too.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace k72emu {

enum class Blank { keep, escape };

inline std::string printable(std::string_view text, Blank blank = Blank::keep) {
  const unsigned char first = blank == Blank::keep ? 0x20 : 0x21;
  std::string s;
  for (unsigned char c : text) {
    if (c >= first && c < 0x7F && c != '\\') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace k72emu
