// The program's mode, the Windows generation, the installed models, the
// settings file and the package folders of the medium.
#include <algorithm>
#include <cstdlib>

#include "k72/strings.h"
#include "k72_setup.h"

SetupState g_setup;

namespace {

bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

std::u16string upper(std::u16string s) {
  CharUpperW(s.data());
  return s;
}

}  // namespace

void parse_command_line(SetupState& st, const std::vector<std::u16string>& args, const std::u16string& own_path) {
  st.program_path = own_path;
  st.started_as_uninstaller = contains(own_path, u"k72_uninstall.exe");
  st.uninstall_mode = st.started_as_uninstaller;
  st.debug = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == u"/d") st.uninstall_mode = true;
    if (args[i] == u"DEBUG") st.debug = true;
  }
}

int windows_generation() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v)) return OS_OTHER;
  if (v.dwMajorVersion == 6) return OS_NT6;
  if (v.dwMajorVersion == 5) return OS_NT5;
  return OS_OTHER;
}

int compute_installed_models() {
  DWORD need = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &need, &count);
  if (need == 0) return 0;
  std::vector<BYTE> buf(need);
  if (!EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), need, &need, &count)) return 0;
  int bits = 0;
  auto* drivers = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    std::u16string_view name = drivers[i].pName ? drivers[i].pName : u"";
    if (contains(name, u"K-72 ")) bits |= MODEL_EARLIER;
    if (contains(name, u"K-72B")) bits |= MODEL_K72B;
    if (contains(name, u"K-72C")) bits |= MODEL_K72C;
  }
  return bits;
}

// ---- k72_setup.ini ------------------------------------------------------------

std::string IniFile(const std::string& section, const std::string& key) {
  HANDLE f = CreateFileW(u"k72_setup.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  // The file is read as lines of at most kIniLineMax characters; a longer
  // line goes on as the next one.
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0 && text.size() < (1u << 24)) text.append(buf, got);
  CloseHandle(f);
  std::string current, value;
  bool found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (end - pos > kIniLineMax) end = pos + kIniLineMax;
    std::string line = text.substr(pos, end - pos);
    pos = (nl != std::string::npos && end == nl) ? end + 1 : end;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    size_t eq = line.find('=');
    std::string k = line.substr(0, eq);
    std::string v = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (current == section && k == key) {
      value = v;  // a later entry replaces the value
      found = true;
    }
  }
  return found ? value : std::string();
}

long IniFileInt(const std::string& section, const std::string& key) {
  std::string v = IniFile(section, key);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    if (n > 100000000) break;  // far beyond any setting; stays bounded
    n = n * 10 + (v[i] - '0');
  }
  return negative ? -n : n;
}

// ---- package folders --------------------------------------------------------------

void split_package_name(const std::u16string& folder, std::u16string& model, std::u16string& version) {
  size_t us = folder.find(u'_');
  std::u16string m = folder.substr(0, us);
  version = us == std::u16string::npos ? std::u16string() : folder.substr(us + 1);
  if (size_t at = m.find(u"72"); at != std::u16string::npos) m = m.substr(0, at) + u'-' + m.substr(at);
  model = upper(m);
}

bool version_takes_suffix(const std::u16string& version) {
  size_t at = version.find(u"3.");
  return at == std::u16string::npos || at <= 1;
}

std::vector<PackageRow> package_rows(const std::u16string& dir, bool k72c_only) {
  std::vector<PackageRow> rows;
  for (const auto& path : FindEntries(dir, u"k72", false, false, true)) {
    PackageRow r;
    size_t slash = path.find_last_of(u"\\/");
    r.folder = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
    split_package_name(r.folder, r.model, r.version);
    if (version_takes_suffix(r.version)) {
      if (contains(r.model, u"K-72B")) r.model += u"(1xx)";
      else if (contains(r.model, u"K-72C")) r.model += u"(2xx)";
    }
    if (k72c_only && contains(r.model, u"K-72B")) continue;
    rows.push_back(std::move(r));
  }
  return rows;
}
