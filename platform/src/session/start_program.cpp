// Program starts in a session: the sender's request, the agent's answer and
// the default way an agent starts a program (detached, as its own user).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "k72/paths.h"
#include "k72/session.h"
#include "k72/strings.h"
#include "session_wire.h"
#include "win/winerror.h"
#include "win/wtsapi32.h"

namespace k72::session {
namespace {

constexpr uint32_t kMaxPathBytes = 4096;

bool inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto rel = path.lexically_normal().lexically_relative(dir.lexically_normal());
  return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

}  // namespace

DWORD start_program_here(const StartRequest& request, DWORD* pid) {
  if (request.sender_uid != ::geteuid() && request.sender_uid != 0) return ERROR_ACCESS_DENIED;
  auto host = to_host_path(request.path);
  auto system = to_host_path(system_dir());
  if (!host || !system || !inside(*host, *system)) return ERROR_ACCESS_DENIED;
  std::string exe = host->string();
  if (::access(exe.c_str(), X_OK) != 0) return ERROR_FILE_NOT_FOUND;

  // Two forks: the program is nobody's child here, so the agent leaves no
  // zombie behind; the pipe carries the program's pid and, when exec fails,
  // its errno.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  std::vector<char*> argv{exe.data(), nullptr};
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (child == 0) {
    ::setsid();
    pid_t program = ::fork();
    if (program == 0) {
      int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
      }
      ::execv(exe.c_str(), argv.data());
      int e = errno;
      (void)!::write(report[1], &e, sizeof(e));
      ::_exit(127);
    }
    int32_t p = program;
    (void)!::write(report[1], &p, sizeof(p));
    ::_exit(program > 0 ? 0 : 1);
  }
  ::close(report[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  int32_t program = 0;
  int exec_errno = 0;
  bool got_pid = ::read(report[0], &program, sizeof(program)) == sizeof(program) && program > 0;
  bool exec_failed = ::read(report[0], &exec_errno, sizeof(exec_errno)) == sizeof(exec_errno);
  ::close(report[0]);
  if (!got_pid || exec_failed) return ERROR_FILE_NOT_FOUND;
  if (pid) *pid = static_cast<DWORD>(program);
  return 0;
}

namespace wire {

void serve_start(int fd, DWORD session, uid_t sender, const StartHandler& starter) {
  uint8_t header[8];
  if (!read_all(fd, header, sizeof(header)) || get_u32(header) != kProtocolVersion) return;
  uint32_t bytes = get_u32(header + 4);
  if (bytes > kMaxPathBytes) return;
  std::vector<uint8_t> body(bytes);
  if (bytes && !read_all(fd, body.data(), bytes)) return;
  StartRequest request;
  request.session = session;
  request.path = get_text(body.data(), bytes);
  request.sender_uid = sender;
  DWORD pid = 0;
  DWORD error = starter ? starter(request, &pid) : ERROR_ACCESS_DENIED;
  std::vector<uint8_t> out(kStartAnswerMagic, kStartAnswerMagic + 4);
  put_u32(out, error);
  put_u32(out, error ? 0 : pid);
  write_all(fd, out.data(), out.size());
}

}  // namespace wire

DWORD start_program(DWORD session, std::u16string_view windows_path, DWORD* pid) {
  if (windows_path.size() * 2 > kMaxPathBytes) return ERROR_FILENAME_EXCED_RANGE;
  int fd = session == WTS_NO_CONSOLE_SESSION ? -1 : wire::connect_agent(session);
  if (fd < 0) return ERROR_FILE_NOT_FOUND;
  std::vector<uint8_t> request(wire::kStartMagic, wire::kStartMagic + 4);
  wire::put_u32(request, kProtocolVersion);
  wire::put_u32(request, static_cast<uint32_t>(windows_path.size() * 2));
  wire::put_text(request, std::u16string(windows_path));
  uint8_t answer[wire::kStartAnswerSize];
  bool ok = wire::write_all(fd, request.data(), request.size()) && wire::read_all(fd, answer, sizeof(answer)) &&
            std::memcmp(answer, wire::kStartAnswerMagic, 4) == 0;
  ::close(fd);
  if (!ok) return ERROR_BROKEN_PIPE;
  DWORD error = wire::get_u32(answer + 4);
  if (!error && pid) *pid = wire::get_u32(answer + 8);
  return error;
}

}  // namespace k72::session
