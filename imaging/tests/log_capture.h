// Collects the library's log lines through the five writers the driver
// would hand in.
#pragma once

#include <string>
#include <vector>

#include "k72rovu.h"

namespace rovutest {

struct LogLine {
  int sn;
  char tag;
  std::string text;
  std::string value;
};

inline std::vector<LogLine>& log_lines() {
  static std::vector<LogLine> lines;
  return lines;
}

inline void WINAPI cap_wstr(INT sn, CHAR tag, LPCSTR text, LPCWSTR value) {
  std::string v;
  for (; value && *value; ++value) v += static_cast<char>(*value);
  log_lines().push_back({sn, tag, text, v});
}
inline void WINAPI cap_hex(INT sn, CHAR tag, LPCSTR text, ULONG_PTR value) {
  log_lines().push_back({sn, tag, text, std::to_string(value)});
}
inline void WINAPI cap_dec(INT sn, CHAR tag, LPCSTR text, INT value) {
  log_lines().push_back({sn, tag, text, std::to_string(value)});
}
inline void WINAPI cap_str(INT sn, CHAR tag, LPCSTR text, LPCSTR value) {
  log_lines().push_back({sn, tag, text, value ? value : ""});
}
inline void WINAPI cap_text(INT sn, CHAR tag, LPCSTR text) { log_lines().push_back({sn, tag, text, ""}); }

inline void capture_logs() {
  NCA2_SetDebugMessage(cap_wstr, cap_hex, cap_dec, cap_str, cap_text);
  log_lines().clear();
}

// Value of the last line whose text is exactly `text`; "<none>" when absent.
inline std::string logged(const std::string& text) {
  const auto& l = log_lines();
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (it->text == text) return it->value;
  return "<none>";
}

}  // namespace rovutest
