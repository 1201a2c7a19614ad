// k72-session: the session agent of a user's desktop. It serves the
// session's socket and shows each message box sent to the session
// (WTSSendMessageW) as a window, answering the sender with the button the
// person pressed, or IDTIMEOUT when the sender's timeout passes. It also
// starts the programs asked of the session (the messenger), as its own
// user; they inherit its display choice.
//
//   k72-session [--session N] [--backend auto|qt|headless] [--log FILE]
//               [--root DIR] [--screenshots DIR] [--press LIST]
//
// --session     the session served (default 1)
// --backend     qt shows real windows; headless answers every box with its
//               default button; auto (default) takes qt when a display is
//               there (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set)
// --log         appends one line a box (default: standard output):
//   session=N style=0xSSSSSSSS timeout=T wait=W answer=A how=H title="..." text="..." [shot="..."]
//               H: window (answered on the display), timeout, default
//               (headless), stopped (the agent ended first); and one line a
//               program start:  start session=N error=E pid=P path="..."
// --screenshots saves each box as it appears, DIR/box-N.png
// --press       buttons pressed on the boxes' windows in order (OK, YES,
//               NO, ..., NONE leaves a box alone), for demos and tests
// SIGTERM or SIGINT ends the agent.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "k72/session.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "message_windows.h"
#include "win/wtsapi32.h"

// The display's GUI thread is parked, not torn down, when the process ends,
// so the toolkit's own objects are still held then; the leak checker of the
// sanitizer build is told to leave the toolkit's libraries alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage(FILE* to = stderr) {
  std::fprintf(to,
               "usage: k72-session [--session N] [--backend auto|qt|headless] [--log FILE] [--root DIR]\n"
               "                   [--screenshots DIR] [--press OK,YES,NONE,...]\n");
  return to == stderr ? 2 : 0;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "k72-session: %s\n", why.c_str());
  return 1;
}

std::string quoted(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

bool display_present() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* s = std::getenv(v); s && *s) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string session_arg = "1", backend = "auto", log_path, screenshots, presses;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") return usage(stdout);
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--session") session_arg = v;
    else if (a == "--backend") backend = v;
    else if (a == "--log") log_path = v;
    else if (a == "--root") setenv("K72_ROOT", v.c_str(), 1);
    else if (a == "--screenshots") screenshots = v;
    else if (a == "--press") presses = v;
    else return usage();
  }
  char* end = nullptr;
  unsigned long session = std::strtoul(session_arg.c_str(), &end, 10);
  if (session_arg.empty() || *end || session >= WTS_NO_CONSOLE_SESSION) return fail("not a session number: " + session_arg);
  if (backend != "auto" && backend != "qt" && backend != "headless") return fail("unknown backend: " + backend);

  std::deque<std::optional<DWORD>> press_list;
  std::stringstream words(presses);
  for (std::string w; std::getline(words, w, ',');) {
    std::optional<DWORD> b;
    // A pressed button is a control of the box: an id from 1 to 0xFFFF.
    if (!k72::session::parse_button(w, &b) || (b && (*b == 0 || *b > 0xFFFF))) return fail("not a button: " + w);
    press_list.push_back(b);
  }

  // The windowing layer picks its backend on first use, from the environment.
  bool want_qt = backend == "qt" || (backend == "auto" && display_present());
  if (want_qt) {
    setenv("K72_UI_BACKEND", "qt", 1);
    setenv("K72_UI_INTERACTIVE", "1", 1);  // boxes go to the window even offscreen
  } else {
    unsetenv("K72_UI_BACKEND");
  }
  std::string shown_by = k72::ui::backend_name();
  if (backend == "qt" && shown_by != "qt") return fail("the Qt backend cannot start (no display, or libk72ui_qt.so missing)");
  if (!screenshots.empty()) {
    if (shown_by != "qt") return fail("--screenshots needs the Qt backend");
    std::error_code ec;
    std::filesystem::create_directories(screenshots, ec);
    if (ec) return fail("cannot make " + screenshots + ": " + ec.message());
  }

  std::ofstream log_file;
  if (!log_path.empty()) {
    log_file.open(log_path, std::ios::app);
    if (!log_file) return fail("cannot write " + log_path);
  }
  std::ostream& log = log_path.empty() ? std::cout : log_file;

  std::string error;
  auto agent = k72::session::Agent::listen(static_cast<DWORD>(session), &error);
  if (!agent) return fail(error);
  std::fprintf(stderr, "k72-session: serving session %lu (%s)\n", session, shown_by.c_str());

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  k72::session::MessageWindows boxes(screenshots, std::move(press_list));
  std::thread watcher([&] {
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    boxes.stop();
    agent->stop();
  });

  std::mutex log_mutex;
  agent->serve([&](const k72::session::Message& m) -> std::optional<DWORD> {
    k72::session::ShownMessage r = boxes.show(m);
    const char* how = !r.answer ? "stopped" : r.timed_out ? "timeout" : r.window ? "window" : "default";
    char head[128];
    std::snprintf(head, sizeof(head), "session=%u style=0x%08X timeout=%u wait=%d answer=", m.session, m.style,
                  m.timeout_s, m.wait ? 1 : 0);
    std::lock_guard lock(log_mutex);
    log << head << (r.answer ? std::to_string(*r.answer) : std::string("none")) << " how=" << how
        << " title=" << quoted(k72::to_utf8(m.title)) << " text=" << quoted(k72::to_utf8(m.text));
    if (!r.screenshot.empty()) log << " shot=" << quoted(r.screenshot.string());
    log << std::endl;
    return r.answer;
  }, [&](const k72::session::StartRequest& r, DWORD* pid) -> DWORD {
    DWORD error = k72::session::start_program_here(r, pid);
    std::lock_guard lock(log_mutex);
    log << "start session=" << r.session << " error=" << error << " pid=" << (error ? 0 : *pid)
        << " path=" << quoted(k72::to_utf8(r.path)) << std::endl;
    return error;
  });
  g_stop = 1;
  watcher.join();
  return 0;
}
