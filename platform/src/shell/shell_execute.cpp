// ShellExecute: programs of the root started detached.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "k72/paths.h"
#include "k72/strings.h"
#include "win/shellapi.h"
#include "win/winbase.h"

namespace k72::shell {
namespace {

std::mutex hook_mutex;
// Callers must hold hook_mutex while they use the returned reference. The object is left
// undestroyed, so it stays usable during process exit.
std::function<bool(const ExecuteRequest&)>& hook() {
  static auto* h = new std::function<bool(const ExecuteRequest&)>;
  return *h;
}

bool is_relative(std::u16string_view p) {
  // A drive letter or a leading slash of either kind makes a path non-relative; "C:tool" counts as
  // such because of its colon.
  return !(p.size() >= 2 && p[1] == u':') && !(!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

// Splits parameters as a command line: blanks separate, double quotes group.
std::vector<std::string> split(std::u16string_view text) {
  std::vector<std::string> out;
  std::u16string cur;
  // have records that an argument has begun even if it is empty, so "" yields an empty argument
  // while a run of blanks yields none. Quotes may sit inside a word: a"b c"d becomes "ab cd".
  bool quoted = false, have = false;
  for (char16_t c : text) {
    if (c == u'"') {
      quoted = !quoted;
      have = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (have) out.push_back(k72::to_utf8(cur));
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(k72::to_utf8(cur));
  return out;
}

bool ends_with_exe(std::u16string_view p) {
  // The length must exceed 4, so a bare ".exe" does not count and cutting the ending off leaves a
  // name.
  return p.size() > 4 && k72::equal_nocase(p.substr(p.size() - 4), u".exe");
}

}  // namespace

void set_execute_hook(std::function<bool(const ExecuteRequest&)> h) {
  std::lock_guard lock(hook_mutex);
  hook() = std::move(h);
}

std::string program_host_path(std::u16string_view file, std::u16string_view directory) {
  std::u16string full(file);
  if (is_relative(file) && !directory.empty()) full = std::u16string(directory) + u"\\" + full;
  auto host = k72::to_host_path(full);
  if (!host) return {};
  struct stat st{};
  if (::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode)) return host->string();
  // A host program may lack the extension: if "tool.exe" is not a regular file, "tool" is tried.
  // program_windows_path does the reverse by adding ".exe" to names without an extension.
  if (ends_with_exe(full)) {
    auto bare = k72::to_host_path(std::u16string_view(full).substr(0, full.size() - 4));
    if (bare && ::stat(bare->c_str(), &st) == 0 && S_ISREG(st.st_mode)) return bare->string();
  }
  return {};
}

std::u16string program_windows_path(const std::string& host_path) {
  std::filesystem::path p(host_path);
  std::u16string w = k72::to_windows_path_or_host(p);
  if (!p.filename().has_extension()) w += u".exe";
  return w;
}

}  // namespace k72::shell

extern "C" {

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                               INT nShowCmd) {
  using k72::shell::ExecuteRequest;
  // The result is a number carried in a handle type: by the Windows convention values above 32
  // mean success, hence the 42 below.
  auto answer = [](intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  if (!lpFile || !*lpFile) return answer(SE_ERR_FNF);
  std::u16string op = lpOperation ? lpOperation : u"";
  if (!op.empty() && !k72::equal_nocase(op, u"open")) return answer(SE_ERR_NOASSOC);
  ExecuteRequest req{op, lpFile, lpParameters ? lpParameters : u"", lpDirectory ? lpDirectory : u"", nShowCmd};
  {
    std::lock_guard lock(k72::shell::hook_mutex);
    // A hook that returns true has dealt with the request; false lets the normal start go on. It
    // runs with hook_mutex held, so it must not call ShellExecute or set_execute_hook, which would
    // wait on the same mutex.
    if (k72::shell::hook() && k72::shell::hook()(req)) return answer(42);
  }
  std::string program = k72::shell::program_host_path(req.file, req.directory);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return answer(SE_ERR_FNF);
  }
  if (::access(program.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return answer(SE_ERR_NOASSOC);
  }
  std::string dir;
  if (!req.directory.empty()) {
    auto d = k72::to_host_path(req.directory);
    if (!d) return answer(SE_ERR_PNF);
    dir = d->string();
  } else {
    WCHAR cur[4096];
    DWORD n = GetCurrentDirectoryW(4096, cur);
    // If the current directory cannot be fetched or mapped, dir stays empty and the program
    // inherits this process's directory.
    if (n > 0 && n < 4096)
      if (auto d = k72::to_host_path(std::u16string_view(cur, n))) dir = d->string();
  }
  struct stat st{};
  if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return answer(SE_ERR_PNF);

  std::vector<std::string> args{program};
  for (auto& a : k72::shell::split(req.parameters)) args.push_back(std::move(a));
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on. Both are built
  // before the fork because the child of a threaded process should not allocate memory.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int report[2];
  // Both ends close on exec, so a successful execv closes the write end without writing, and a
  // failed one sends its errno through it.
  if (::pipe2(report, O_CLOEXEC) != 0) return answer(SE_ERR_OOM);
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return answer(SE_ERR_OOM);
  }
  if (child == 0) {
    ::setsid();
    // The first child leaves at once and the second runs the program, so the program is not a
    // child of this process and needs no waiting for.
    if (::fork() != 0) ::_exit(0);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    int null = ::open("/dev/null", O_RDONLY);
    // Input comes from /dev/null, so the program cannot take the caller's. The duplicate lacks the
    // close-on-exec flag and survives execv.
    if (null >= 0) ::dup2(null, 0);
    ::execv(program.c_str(), argv.data());
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  // Collects the first child, which exits right after its fork, so this wait does not last as long
  // as the program.
  int status = 0;
  ::waitpid(child, &status, 0);
  int e = 0;
  // Blocks until the program has started or failed. The parent's write end has to be closed before
  // this, or the read would not see the end of the pipe.
  bool failed = ::read(report[0], &e, sizeof e) == sizeof e;
  ::close(report[0]);
  if (failed) return answer(e == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
  return answer(42);
}

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd) {
  auto w = [](LPCSTR s) { return s ? k72::to_utf16(s) : std::u16string(); };
  std::u16string op = w(lpOperation), file = w(lpFile), params = w(lpParameters), dir = w(lpDirectory);
  // Null arguments are passed on as null, so the wide version makes the decisions about missing
  // values. The named strings keep the pointers valid during the call.
  return ShellExecuteW(hwnd, lpOperation ? op.c_str() : nullptr, lpFile ? file.c_str() : nullptr,
                       lpParameters ? params.c_str() : nullptr, lpDirectory ? dir.c_str() : nullptr, nShowCmd);
}

}  // extern "C"
