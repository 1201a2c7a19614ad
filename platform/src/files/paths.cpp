// Windows paths of the platform root: mapping to host paths and back, and
// the known folders.
#include "k72/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files_internal.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Translates between Windows paths and the host tree under root_dir(), where each drive is a
// folder named by its letter. to_host_path lets split_windows_path take the text apart and
// host_path_of walk the components on disk, asking resolve_component for the real spelling.
// to_windows_path goes the other way, and split_windows_path uses it in turn to place a relative
// name below the current directory. The folder functions at the end build strings and create
// nothing.
bool is_sep(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_drive_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Characters Windows refuses in a file name.
bool valid_component(std::u16string_view c) {
  for (char16_t ch : c)
    if (ch < 0x20 || ch == u'<' || ch == u'>' || ch == u':' || ch == u'"' || ch == u'|' || ch == u'?' || ch == u'*')
      return false;
  return true;
}

bool lexists(const std::filesystem::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<std::filesystem::path> resolve_component(const std::filesystem::path& dir, std::u16string_view name) {
  std::string n = to_utf8(name);
  if (lexists(dir / n)) return dir / n;
  std::error_code ec;
  // Host names may differ only in case. The smallest in byte order wins, so that the choice does
  // not depend on directory order: "readme" finds "README" before "Readme".
  std::optional<std::string> best;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string f = it->path().filename().string();
    if (equal_nocase(to_utf16(f), name) && (!best || f < *best)) best = f;
  }
  if (best) return dir / *best;
  return std::nullopt;
}

std::optional<SplitPath> split_windows_path(std::u16string_view w, uint32_t* error) {
  auto fail = [&](uint32_t e) -> std::optional<SplitPath> {
    if (error) *error = e;
    return std::nullopt;
  };
  if (w.empty()) return fail(ERROR_PATH_NOT_FOUND);
  SplitPath out;
  // The "\\?\" prefix goes first; otherwise the next test would take "\\?\C:\a" for a network
  // name.
  if (w.size() >= 4 && is_sep(w[0]) && is_sep(w[1]) && w[2] == u'?' && is_sep(w[3])) w.remove_prefix(4);
  if (w.size() >= 2 && is_sep(w[0]) && is_sep(w[1])) {
    if (w.size() >= 4 && w[2] == u'.' && is_sep(w[3])) return fail(ERROR_BAD_PATHNAME);
    return fail(ERROR_BAD_NETPATH);
  }
  std::vector<std::u16string> parts;
  if (w.size() >= 2 && w[1] == u':') {
    if (!is_drive_letter(w[0])) return fail(ERROR_INVALID_NAME);
    // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43); this holds for letters only, hence the
    // check above.
    out.drive = static_cast<char16_t>(w[0] & ~0x20);
    w.remove_prefix(2);
  } else if (!w.empty() && is_sep(w[0])) {
    out.drive = u'C';
  } else {
    // Relative: from the current directory when it is inside the root.
    std::error_code ec;
    auto cwd = to_windows_path(std::filesystem::current_path(ec));
    if (!cwd) {
      out.relative = true;
    } else {
      // This recurses once at most, since to_windows_path returns a path with a drive.
      auto base = split_windows_path(*cwd, error);
      if (!base) return std::nullopt;
      out.drive = base->drive;
      parts = base->parts;
    }
  }
  size_t i = 0;
  while (i < w.size()) {
    while (i < w.size() && is_sep(w[i])) ++i;
    size_t j = i;
    while (j < w.size() && !is_sep(w[j])) ++j;
    std::u16string c(w.substr(i, j - i));
    i = j;
    if (c.empty() || c == u".") continue;
    if (c == u"..") {
      if (parts.empty()) {
        if (out.relative) {
          parts.push_back(c);  // climbs the host's current directory
          continue;
        }
        return fail(ERROR_BAD_PATHNAME);
      }
      // A kept ".." cannot be cancelled by another: "..\..\a" stays as three parts, while
      // "..\b\.." shrinks to one.
      if (parts.back() == u"..") parts.push_back(c);
      else parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and spaces of a name.
    while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
    if (c.empty()) continue;
    if (!valid_component(c)) return fail(ERROR_INVALID_NAME);
    parts.push_back(std::move(c));
  }
  out.parts = std::move(parts);
  return out;
}

std::filesystem::path host_path_of(const SplitPath& sp) {
  std::filesystem::path cur;
  // Turns false at the first component not on disk. Nothing below it can exist either, so the rest
  // is appended as written, which lets callers name files they are about to create.
  bool exists = true;
  if (sp.relative) {
    std::error_code ec;
    cur = std::filesystem::current_path(ec);
  } else {
    cur = root_dir();
    std::u16string letter(1, sp.drive);
    auto d = resolve_component(cur, letter);
    if (!d && sp.drive == u'C') {
      // Drive C always exists, as on Windows, even before the root is set up.
      std::error_code ec;
      std::filesystem::create_directories(cur / "C", ec);
      if (!ec) d = cur / "C";
    }
    cur = d ? *d : cur / to_utf8(letter);
    exists = d.has_value();
  }
  for (const auto& c : sp.parts) {
    if (c == u"..") {
      cur /= "..";
      continue;
    }
    if (exists) {
      if (auto m = resolve_component(cur, c)) {
        cur = *m;
        continue;
      }
      exists = false;
    }
    cur /= to_utf8(c);
  }
  return cur;
}

std::optional<std::filesystem::path> to_host_path(std::u16string_view w, uint32_t* error) {
  // A single leading slash marks a host path and is passed through. This must come before the
  // split, which would put "/tmp" on drive C.
  if (!w.empty() && w[0] == u'/' && !(w.size() >= 2 && is_sep(w[1]))) return std::filesystem::path(to_utf8(w));
  auto sp = split_windows_path(w, error);
  if (!sp) return std::nullopt;
  return host_path_of(*sp);
}

std::optional<std::filesystem::path> to_host_path(std::string_view w, uint32_t* error) {
  // The temporary string lives until the call returns, and the result holds no view of it.
  return to_host_path(std::u16string_view(to_utf16(w)), error);
}

std::optional<std::u16string> to_windows_path(const std::filesystem::path& host) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(host, ec).lexically_normal();
  // The root is tried as configured and with its links resolved, because the system reports the
  // current directory with links resolved.
  for (const auto& root : {std::filesystem::absolute(root_dir(), ec).lexically_normal(),
                           std::filesystem::weakly_canonical(root_dir(), ec)}) {
    auto rel = abs.lexically_relative(root);
    // ".." at the front means outside this root and "." the root itself, which is no drive. The
    // path is then tried once more with its own links resolved.
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") {
      auto canon = std::filesystem::weakly_canonical(abs, ec).lexically_relative(root);
      if (canon.empty() || *canon.begin() == ".." || *canon.begin() == ".") continue;
      rel = canon;
    }
    auto it = rel.begin();
    std::u16string drive = to_utf16(it->string());
    // With the root at /srv/r, /srv/r/c/Temp/a.txt gives "C:\Temp\a.txt", while /srv/r/notes.txt
    // lies in no drive folder and has no Windows form.
    if (drive.size() != 1 || !is_drive_letter(drive[0])) continue;
    std::u16string out(1, static_cast<char16_t>(drive[0] & ~0x20));
    out += u":\\";
    bool first = true;
    for (++it; it != rel.end(); ++it) {
      if (it->empty()) continue;
      if (!first) out += u'\\';
      out += to_utf16(it->string());
      first = false;
    }
    return out;
  }
  return std::nullopt;
}

std::u16string to_windows_path_or_host(const std::filesystem::path& host) {
  if (auto w = to_windows_path(host)) return *w;
  return to_utf16(host.string());
}

std::string user_name() {
  struct passwd pw{};
  struct passwd* found = nullptr;
  char buf[4096];
  // getpwuid_r also returns 0 when the user has no entry, leaving found null. Then USER is tried,
  // and last the number, as in "uid1000".
  if (getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name) return found->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return "uid" + std::to_string(::getuid());
}

std::u16string windows_dir() { return u"C:\\Windows"; }
std::u16string system_dir() { return u"C:\\Windows\\System32"; }
std::u16string program_files_dir() { return u"C:\\Program Files"; }
std::u16string program_data_dir() { return u"C:\\ProgramData"; }
std::u16string user_profile_dir() { return u"C:\\Users\\" + to_utf16(user_name()); }
std::u16string appdata_dir() { return user_profile_dir() + u"\\AppData\\Roaming"; }
std::u16string local_appdata_dir() { return user_profile_dir() + u"\\AppData\\Local"; }
std::u16string temp_dir() { return local_appdata_dir() + u"\\Temp"; }

}  // namespace k72
