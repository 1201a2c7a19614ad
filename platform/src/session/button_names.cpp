// Buttons by name, as the session agents' scripts and options give them.
#include <cctype>
#include <cstdlib>
#include <map>

#include "k72/session.h"
#include "win/winuser.h"

namespace k72::session {

bool parse_button(std::string word, std::optional<DWORD>* out) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::map<std::string, DWORD> names = {
      {"OK", IDOK},       {"CANCEL", IDCANCEL}, {"YES", IDYES},       {"NO", IDNO},
      {"ABORT", IDABORT}, {"RETRY", IDRETRY},   {"IGNORE", IDIGNORE}, {"TRYAGAIN", IDTRYAGAIN},
      {"CONTINUE", IDCONTINUE}};
  if (word == "NONE") {
    out->reset();
    return true;
  }
  if (auto it = names.find(word); it != names.end()) {
    *out = it->second;
    return true;
  }
  char* end = nullptr;
  unsigned long v = std::strtoul(word.c_str(), &end, 0);
  if (word.empty() || *end || v > 0xFFFFFFFFul) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

}  // namespace k72::session
