// The session calls of the sender side: find the console's agent, ask it
// for its user, send it a message box. The driver finds these by name in the
// pseudo-modules kernel32.dll and WtsApi32.dll.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "k72/handles.h"
#include "k72/modules.h"
#include "k72/root.h"
#include "k72/session.h"
#include "session_wire.h"
#include "win/winbase.h"
#include "win/winerror.h"
#include "win/wtsapi32.h"

namespace k72::session {
namespace {

class TokenObject : public KernelObject {
 public:
  explicit TokenObject(uid_t uid) : uid(uid) {}
  const uid_t uid;
};

// Session numbers that have a socket file in the run folder, lowest first.
std::vector<DWORD> sessions_with_socket() {
  std::vector<DWORD> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(run_dir(), ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    const std::string prefix = "session-", suffix = ".sock";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    out.push_back(static_cast<DWORD>(std::stoul(digits)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<uid_t> token_uid(HANDLE token) {
  auto t = find_handle_as<TokenObject>(token);
  if (!t) return std::nullopt;
  return t->uid;
}

}  // namespace k72::session

using namespace k72::session;

extern "C" {

DWORD WINAPI WTSGetActiveConsoleSessionId() {
  for (DWORD session : sessions_with_socket()) {
    int fd = wire::connect_agent(session);
    if (fd >= 0) {
      ::close(fd);  // an empty connection: the agent only notes that we looked
      return session;
    }
  }
  return WTS_NO_CONSOLE_SESSION;
}

BOOL WINAPI WTSQueryUserToken(ULONG SessionId, PHANDLE phToken) {
  if (!phToken) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fd = SessionId == WTS_NO_CONSOLE_SESSION ? -1 : wire::connect_agent(SessionId);
  if (fd < 0) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  ucred cred{};
  socklen_t len = sizeof(cred);
  bool ok = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
  ::close(fd);
  if (!ok) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *phToken = k72::insert_handle(std::make_shared<TokenObject>(cred.uid));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI WTSSendMessageW(HANDLE hServer, DWORD SessionId, LPWSTR pTitle, DWORD TitleLength, LPWSTR pMessage,
                            DWORD MessageLength, DWORD Style, DWORD Timeout, DWORD* pResponse, BOOL bWait) {
  if (hServer != WTS_CURRENT_SERVER_HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!pResponse || (TitleLength && !pTitle) || (MessageLength && !pMessage) || TitleLength > kMaxTextBytes ||
      MessageLength > kMaxTextBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fd = SessionId == WTS_NO_CONSOLE_SESSION ? -1 : wire::connect_agent(SessionId);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Whole UTF-16 units only: an odd byte length drops its last byte.
  std::u16string title(pTitle ? pTitle : u"", TitleLength / 2);
  std::u16string text(pMessage ? pMessage : u"", MessageLength / 2);
  std::vector<uint8_t> request(wire::kRequestMagic, wire::kRequestMagic + 4);
  wire::put_u32(request, kProtocolVersion);
  wire::put_u32(request, Style);
  wire::put_u32(request, Timeout);
  wire::put_u32(request, bWait ? 1 : 0);
  wire::put_u32(request, static_cast<uint32_t>(title.size() * 2));
  wire::put_u32(request, static_cast<uint32_t>(text.size() * 2));
  wire::put_text(request, title);
  wire::put_text(request, text);
  uint8_t answer[wire::kAnswerSize];
  bool ok = wire::write_all(fd, request.data(), request.size()) && wire::read_all(fd, answer, sizeof(answer)) &&
            std::memcmp(answer, wire::kAnswerMagic, 4) == 0;
  ::close(fd);
  if (!ok) {
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
  }
  *pResponse = wire::get_u32(answer + 4);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"

namespace {
// Windows has the console session call from XP (5.1) and the others in the
// terminal-services library from 2000 on.
const bool registered = [] {
  k72::register_module_function("kernel32.dll", "WTSGetActiveConsoleSessionId", &WTSGetActiveConsoleSessionId, 5, 1);
  k72::register_module_function("WtsApi32.dll", "WTSQueryUserToken", &WTSQueryUserToken, 5, 1);
  k72::register_module_function("WtsApi32.dll", "WTSSendMessageW", &WTSSendMessageW, 5, 0);
  return true;
}();
}  // namespace
