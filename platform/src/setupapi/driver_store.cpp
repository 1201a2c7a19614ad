// The driver store: SetupCopyOEMInf stages a package, DeletePrinterDriverPackage
// takes it out again. {System}\DriverStore\FileRepository\<inf>_<hash> holds
// the INF and its files; {Windows}\Inf\oemN.inf is the copy Plug and Play
// searches, its "oemN.PNF" twin names the store folder.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "k72/inf.h"
#include "k72/modules.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "win/setupapi.h"
#include "win/winbase.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace k72::inf {
namespace fs = std::filesystem;
namespace {

constexpr char kPnfMagic[] = "K72PNF 1";

std::optional<std::vector<uint8_t>> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string hash_hex(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// N of "oemN.inf", or -1.
int oem_number(const fs::path& p) {
  std::string name = k72::to_utf8(k72::fold_case(k72::to_utf16(p.filename().string())));
  if (name.size() < 8 || name.compare(0, 3, "oem") != 0 || name.compare(name.size() - 4, 4, ".inf") != 0) return -1;
  std::string digits = name.substr(3, name.size() - 7);
  if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
  return std::atoi(digits.c_str());
}

fs::path pnf_of(const fs::path& inf) {
  fs::path p = inf;
  return p.replace_extension(".PNF");
}

bool write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

bool inside(const fs::path& path, const fs::path& dir) {
  auto rel = path.lexically_normal().lexically_relative(dir.lexically_normal());
  return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

uint32_t stage(const fs::path& source, DWORD style, fs::path& oem_out) {
  File inf;
  if (uint32_t err = read(source, inf)) return err;
  auto bytes = slurp(source);
  if (!bytes) return ERROR_ACCESS_DENIED;
  auto store = driver_store_dir();
  auto infs = inf_dir();
  if (!store || !infs) return ERROR_PATH_NOT_FOUND;
  std::string name = k72::to_utf8(k72::fold_case(k72::to_utf16(source.filename().string())));
  fs::path folder = *store / (name + "_x86_" + hash_hex(*bytes));
  fs::path store_inf = folder / source.filename();

  for (const auto& s : staged_packages()) {
    if (s.store_inf.lexically_normal() == store_inf.lexically_normal() && fs::exists(store_inf)) {
      if (style & SP_COPY_NOOVERWRITE) return ERROR_FILE_EXISTS;
      oem_out = s.oem_inf;
      return 0;
    }
  }
  std::error_code ec;
  fs::create_directories(*store, ec);
  fs::create_directories(*infs, ec);
  fs::path staging = folder;
  staging += ".staging";
  fs::remove_all(staging, ec);
  fs::remove_all(folder, ec);
  if (!fs::create_directories(staging, ec)) return ERROR_ACCESS_DENIED;
  auto fail = [&](uint32_t err) {
    fs::remove_all(staging, ec);
    return err;
  };
  if (!fs::copy_file(source, staging / source.filename(), fs::copy_options::overwrite_existing, ec))
    return fail(ERROR_ACCESS_DENIED);
  // Every file of [SourceDisksFiles]: name = disk id[, subfolder].
  if (const Section* files = inf.find(u"SourceDisksFiles")) {
    for (const auto& line : files->lines) {
      std::u16string file = line.has_key ? line.key : (line.fields.empty() ? u"" : line.fields[0]);
      if (file.empty() || file.find_first_of(u"\\/:") != std::u16string::npos || file == u"." || file == u"..")
        return fail(ERROR_INVALID_DATA);
      fs::path from = source.parent_path();
      if (line.has_key && line.fields.size() > 1 && !line.fields[1].empty()) {
        std::u16string sub = line.fields[1];
        std::replace(sub.begin(), sub.end(), u'\\', u'/');
        fs::path rel = fs::path(k72::to_utf8(sub)).relative_path();
        if (!inside(from / rel / "x", from)) return fail(ERROR_INVALID_DATA);
        from /= rel;
      }
      from /= k72::to_utf8(file);
      if (!fs::is_regular_file(from, ec)) return fail(ERROR_FILE_NOT_FOUND);
      if (!fs::copy_file(from, staging / k72::to_utf8(file), fs::copy_options::overwrite_existing, ec))
        return fail(ERROR_ACCESS_DENIED);
    }
  }
  fs::rename(staging, folder, ec);
  if (ec) return fail(ERROR_ACCESS_DENIED);

  int n = 0;
  while (fs::exists(*infs / ("oem" + std::to_string(n) + ".inf"))) ++n;
  fs::path oem = *infs / ("oem" + std::to_string(n) + ".inf");
  auto windows_store_inf = k72::to_windows_path(store_inf);
  if (!fs::copy_file(source, oem, fs::copy_options::overwrite_existing, ec) ||
      !write_file(pnf_of(oem), std::string(kPnfMagic) + "\n" +
                                   k72::to_utf8(windows_store_inf.value_or(k72::to_utf16(store_inf.string()))) +
                                   "\n")) {
    fs::remove(oem, ec);
    fs::remove_all(folder, ec);
    return ERROR_ACCESS_DENIED;
  }
  fs::permissions(oem, fs::perms::owner_write, fs::perm_options::add, ec);
  if (style & SP_COPY_DELETESOURCE) {
    // Deleted as DeleteFile would: a read-only source stays.
    DeleteFileW(k72::to_utf16(source.string()).c_str());
  }
  oem_out = oem;
  return 0;
}

template <class Ch>
BOOL answer_name(const std::basic_string<Ch>& name, Ch* out, DWORD size, PDWORD required, Ch** component) {
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (required) *required = need;
  if (!out) return TRUE;
  if (size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(out, name.c_str(), need * sizeof(Ch));
  if (component) {
    size_t slash = name.find_last_of(static_cast<Ch>('\\'));
    *component = out + (slash == std::basic_string<Ch>::npos ? 0 : slash + 1);
  }
  return TRUE;
}

// True when an installed printer driver came from this store INF.
bool package_in_use(const std::u16string& windows_store_inf) {
  HKEY drivers = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, k72::spooler::kDriversKey, 0, KEY_READ, &drivers) != ERROR_SUCCESS)
    return false;
  bool used = false;
  WCHAR name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = 256;
    if (RegEnumKeyExW(drivers, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    WCHAR path[1024] = {};
    DWORD bytes = sizeof(path) - sizeof(WCHAR);
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(drivers, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    if (RegQueryValueExW(key, u"InfPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ && k72::equal_nocase(std::u16string_view(path), windows_store_inf))
      used = true;
    RegCloseKey(key);
    if (used) break;
  }
  RegCloseKey(drivers);
  return used;
}

}  // namespace

std::optional<fs::path> driver_store_dir() {
  return k72::to_host_path(k72::system_dir() + u"\\DriverStore\\FileRepository");
}

std::optional<fs::path> inf_dir() { return k72::to_host_path(k72::windows_dir() + u"\\Inf"); }

std::vector<Staged> staged_packages() {
  std::vector<std::pair<int, Staged>> found;
  auto infs = inf_dir();
  std::error_code ec;
  if (!infs || !fs::is_directory(*infs, ec)) return {};
  for (const auto& e : fs::directory_iterator(*infs, ec)) {
    int n = oem_number(e.path());
    if (n < 0) continue;
    auto pnf = slurp(pnf_of(e.path()));
    if (!pnf) {
      // The twin's name folds case like every file name here.
      for (const auto& f : fs::directory_iterator(*infs, ec))
        if (k72::equal_nocase(f.path().filename().string(), pnf_of(e.path()).filename().string())) pnf = slurp(f.path());
    }
    if (!pnf) continue;
    std::string text(pnf->begin(), pnf->end());
    if (text.compare(0, sizeof kPnfMagic - 1, kPnfMagic) != 0) continue;
    size_t start = text.find('\n');
    if (start == std::string::npos) continue;
    std::string store = text.substr(start + 1);
    while (!store.empty() && (store.back() == '\n' || store.back() == '\r')) store.pop_back();
    auto host = k72::to_host_path(store);
    if (!host) continue;
    found.push_back({n, Staged{e.path(), *host}});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Staged> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace k72::inf

extern "C" {

BOOL WINAPI SetupCopyOEMInfW(PCWSTR SourceInfFileName, PCWSTR, DWORD OEMSourceMediaType, DWORD CopyStyle,
                             PWSTR DestinationInfFileName, DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                             PWSTR* DestinationInfFileNameComponent) {
  if (!SourceInfFileName || (OEMSourceMediaType != SPOST_NONE && OEMSourceMediaType != SPOST_PATH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint32_t err = 0;
  auto source = k72::to_host_path(std::u16string_view(SourceInfFileName), &err);
  if (!source) {
    SetLastError(err);
    return FALSE;
  }
  std::filesystem::path oem;
  if (uint32_t e = k72::inf::stage(*source, CopyStyle, oem)) {
    SetLastError(e);
    return FALSE;
  }
  std::u16string name = k72::to_windows_path_or_host(oem);
  if (!k72::inf::answer_name(name, DestinationInfFileName, DestinationInfFileNameSize, RequiredSize,
                             DestinationInfFileNameComponent))
    return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR, DWORD OEMSourceMediaType, DWORD CopyStyle,
                             PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                             PSTR* DestinationInfFileNameComponent) {
  if (!SourceInfFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[1024];
  DWORD need = 0;
  if (!SetupCopyOEMInfW(k72::to_utf16(SourceInfFileName).c_str(), nullptr, OEMSourceMediaType, CopyStyle, wide, 1024,
                        &need, nullptr))
    return FALSE;
  return k72::inf::answer_name(k72::to_utf8(wide), DestinationInfFileName, DestinationInfFileNameSize, RequiredSize,
                               DestinationInfFileNameComponent);
}

BOOL WINAPI DeletePrinterDriverPackageW(LPCWSTR pszServer, LPCWSTR pszInfPath, LPCWSTR pszEnvironment) {
  namespace fs = std::filesystem;
  if ((pszServer && *pszServer) || !pszInfPath) {
    SetLastError(pszInfPath ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pszEnvironment && *pszEnvironment && !k72::equal_nocase(pszEnvironment, K72_PRINT_ENVIRONMENT)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  uint32_t err = 0;
  auto given = k72::to_host_path(std::u16string_view(pszInfPath), &err);
  auto store = k72::inf::driver_store_dir();
  if (!given || !store) {
    SetLastError(given ? ERROR_PATH_NOT_FOUND : err);
    return FALSE;
  }
  // Named by its store INF or by its oemN.inf.
  std::optional<k72::inf::Staged> package;
  for (auto& s : k72::inf::staged_packages())
    if (s.store_inf.lexically_normal() == given->lexically_normal() ||
        s.oem_inf.lexically_normal() == given->lexically_normal())
      package = s;
  fs::path folder = package ? package->store_inf.parent_path() : given->parent_path();
  if (!k72::inf::inside(folder / "x", *store) || folder.parent_path().lexically_normal() != store->lexically_normal() ||
      (!package && !fs::exists(*given))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  fs::path store_inf = package ? package->store_inf : *given;
  if (k72::inf::package_in_use(k72::to_windows_path_or_host(store_inf))) {
    SetLastError(ERROR_PRINTER_DRIVER_PACKAGE_IN_USE);
    return FALSE;
  }
  std::error_code ec;
  for (auto& s : k72::inf::staged_packages()) {
    if (s.store_inf.parent_path().lexically_normal() != folder.lexically_normal()) continue;
    fs::remove(s.oem_inf, ec);
    fs::remove(k72::inf::pnf_of(s.oem_inf), ec);
  }
  fs::remove_all(folder, ec);
  if (ec) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DeletePrinterDriverPackageA(LPCSTR pszServer, LPCSTR pszInfPath, LPCSTR pszEnvironment) {
  std::u16string server = pszServer ? k72::to_utf16(pszServer) : u"";
  std::u16string inf = pszInfPath ? k72::to_utf16(pszInfPath) : u"";
  std::u16string env = pszEnvironment ? k72::to_utf16(pszEnvironment) : u"";
  return DeletePrinterDriverPackageW(pszServer ? server.c_str() : nullptr, pszInfPath ? inf.c_str() : nullptr,
                                     pszEnvironment ? env.c_str() : nullptr);
}

}  // extern "C"

namespace {
// "winspool.drv" answers GetProcAddress for the package call, as the
// desktop's spooler library does for callers that bind it by name.
const bool registered = [] {
  k72::register_module_function("winspool.drv", "DeletePrinterDriverPackageA", &DeletePrinterDriverPackageA, 6, 0);
  k72::register_module_function("winspool.drv", "DeletePrinterDriverPackageW", &DeletePrinterDriverPackageW, 6, 0);
  return true;
}();
}  // namespace
