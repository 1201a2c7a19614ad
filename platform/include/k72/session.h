// Session agents: a program in a user's desktop session that shows the
// message boxes sent to the session (WTSSendMessageW). The agent of session
// N listens on <run dir>/session-N.sock; each connection carries one
// message and its answer:
//   request  "K72M", u32 version 1, style, timeout (s), wait (0/1),
//            title bytes, text bytes, then title and text (UTF-16LE)
//   answer   "K72A", u32 button (IDOK.., IDTIMEOUT, IDASYNC)
// All numbers little-endian; title and text at most kMaxTextBytes each.
// A connection that sends nothing is a liveness probe. A second request
// starts a program in the session (the agent runs it as its own user):
//   request  "K72S", u32 version 1, path bytes, then the program's Windows
//            path (UTF-16LE); it must lie in the root's system folder
//   answer   "K72P", u32 error (0 or a Windows error number), u32 pid
// Only the agent's own user and root may ask.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/windef.h"

namespace k72::session {

constexpr DWORD kProtocolVersion = 1;
constexpr DWORD kMaxTextBytes = 64 * 1024;

// The socket of a session's agent.
std::filesystem::path agent_socket(DWORD session);

// One message as the agent receives it.
struct Message {
  DWORD session = 0;
  std::u16string title, text;
  DWORD style = 0;
  DWORD timeout_s = 0;  // 0: wait for the user as long as it takes
  bool wait = true;     // false: the sender has already been told IDASYNC
  uid_t sender_uid = 0;
};

// What the agent does with a message: the button the user pressed, or
// nothing when the user does not answer (the sender then gets IDTIMEOUT
// when its timeout runs out, or keeps waiting until the agent stops).
using Handler = std::function<std::optional<DWORD>(const Message&)>;

// A program start as the agent receives it.
struct StartRequest {
  DWORD session = 0;
  std::u16string path;  // Windows path as sent
  uid_t sender_uid = 0;
};
// Starts the program of a request: the error (0 when it runs) and its pid.
// The default, start_program_here, checks the path and the sender and
// starts the program detached from the agent.
using StartHandler = std::function<DWORD(const StartRequest&, DWORD* pid)>;
DWORD start_program_here(const StartRequest& request, DWORD* pid);

// Asks the agent of a session to start a program (a Windows path in the
// root's system folder) with an empty command line. 0 and the pid on
// success, else ERROR_FILE_NOT_FOUND (no agent, or no such program),
// ERROR_ACCESS_DENIED (path outside the system folder, or a sender the
// agent does not serve), ERROR_BROKEN_PIPE (the agent went away).
DWORD start_program(DWORD session, std::u16string_view windows_path, DWORD* pid);

// Listens on a session's socket and serves each connection on a thread of
// its own. Refuses to start while another agent serves the session; a
// socket file left by an agent that died is replaced.
class Agent {
 public:
  static std::unique_ptr<Agent> listen(DWORD session, std::string* error);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  DWORD session() const { return session_; }
  // Serves until stop() (from another thread or a signal handler's flag
  // watcher); returns after every connection has ended.
  void serve(const Handler& handler, const StartHandler& starter = start_program_here);
  void stop();

 private:
  Agent(DWORD session, int fd);
  DWORD session_;
  int fd_;
  std::atomic<bool> stopping_{false};
};

// The buttons of a message box style's button set, in their order.
std::vector<DWORD> style_buttons(DWORD style);
// The button a message box answers with when the user just presses Enter:
// the default button (MB_DEFBUTTONn) of the style's button set.
DWORD default_button(DWORD style);

// A button by name (OK, CANCEL, YES, NO, ABORT, RETRY, IGNORE, TRYAGAIN,
// CONTINUE, case ignored, or a number) or NONE (nobody answers: empty);
// false for anything else.
bool parse_button(std::string word, std::optional<DWORD>* out);

// The user id behind a token of WTSQueryUserToken.
std::optional<uid_t> token_uid(HANDLE token);

}  // namespace k72::session
