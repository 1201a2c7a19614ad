// The desktop session agent k72-session on Qt's offscreen platform: boxes
// sent with WTSSendMessageW appear as windows, the button pressed on the
// window goes back to the sender, and a box nobody answers closes with
// IDTIMEOUT when the sender's timeout passes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "k72/paths.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72test/desktop_session.h"
#include "k72test/png_summary.h"
#include "k72test/temp_root.h"
#include "message_windows.h"
#include "win/windows.h"
#include "win/wtsapi32.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace {

BOOL send(DWORD session, std::u16string title, std::u16string text, DWORD style, DWORD timeout, DWORD* response) {
  return WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, session, title.data(), DWORD(title.size() * 2), text.data(),
                         DWORD(text.size() * 2), style, timeout, response, TRUE);
}

class DesktopAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!k72test::DesktopSession::qt_built()) GTEST_SKIP() << "the Qt backend (libk72ui_qt.so) is not built";
  }
  k72test::TempRoot root;
};

TEST_F(DesktopAgent, BoxesAppearAsWindowsAndTheirAnswersReachTheSender) {
  // The first two boxes get their button pressed on the window; nobody
  // answers the third.
  k72test::DesktopSession agent(root.path(), 2, {"YES", "CANCEL", "NONE"});
  std::string error;
  ASSERT_TRUE(agent.start(&error)) << error;
  struct Case {
    std::u16string title, text;
    DWORD style, timeout, want;
    const char* how;
  } cases[] = {
      {u"Print", u"Print the next copy?", MB_YESNO | MB_ICONQUESTION, 0, IDYES, "window"},
      {u"Set Media", u"Vorn K-72B(1xx)\n\nSet Media and Press OK. The tray opens when the printer is ready.",
       MB_OKCANCEL | MB_ICONEXCLAMATION, 0, IDCANCEL, "window"},
      {u"Printer", u"Nobody answers this one", MB_OK | MB_ICONASTERISK, 20, IDTIMEOUT, "timeout"},
  };
  for (const Case& c : cases) {
    DWORD response = 0;
    ASSERT_TRUE(send(2, c.title, c.text, c.style, c.timeout, &response)) << GetLastError();
    EXPECT_EQ(response, c.want);
  }
  EXPECT_EQ(agent.stop(), 0);

  auto shown = agent.shown();
  ASSERT_EQ(shown.size(), std::size(cases));
  std::vector<k72test::PngSummary> sizes;
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].how, cases[i].how);
    EXPECT_EQ(shown[i].answer, std::to_string(cases[i].want));
    EXPECT_EQ(shown[i].style, cases[i].style);
    EXPECT_EQ(shown[i].text, k72::to_utf8(cases[i].text));
    // The window as drawn: a box of a few hundred pixels with a title bar.
    EXPECT_EQ(shown[i].shot, (agent.screenshots() / ("box-" + std::to_string(i + 1) + ".png")).string());
    sizes.push_back(k72test::read_png(shown[i].shot));
    EXPECT_GT(sizes.back().width, 150);
    EXPECT_LT(sizes.back().width, 900);
    EXPECT_GT(sizes.back().height, 80);
    EXPECT_LT(sizes.back().height, 400);
  }
  // The long, three-line text makes a wider and taller box.
  EXPECT_GT(sizes[1].width, sizes[0].width);
  EXPECT_GT(sizes[1].height, sizes[0].height);
}

TEST_F(DesktopAgent, HeadlessAgentAnswersWithTheDefaultButton) {
  k72test::DesktopSession agent(root.path(), 3, {}, false);
  std::string error;
  ASSERT_TRUE(agent.start(&error)) << error;
  DWORD response = 0;
  ASSERT_TRUE(send(3, u"Print", u"Print the next copy?", MB_YESNO | MB_DEFBUTTON2, 0, &response));
  EXPECT_EQ(response, DWORD(IDNO));
  EXPECT_EQ(agent.stop(), 0);
  auto shown = agent.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].how, "default");
  EXPECT_EQ(shown[0].shot, "");
}

// Programs asked of the session start as the agent's user; a program
// outside the system folder is refused. Both are logged.
TEST_F(DesktopAgent, StartsProgramsOfTheSystemFolder) {
  k72test::DesktopSession agent(root.path(), 5, {}, false);
  std::string error;
  ASSERT_TRUE(agent.start(&error)) << error;
  std::filesystem::path system = *k72::to_host_path(k72::system_dir());
  std::filesystem::path marker = root.path() / "started";
  root.write_file(std::filesystem::relative(system / "k72msgr.exe", root.path()).string(),
                  "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(system / "k72msgr.exe", std::filesystem::perms::owner_all);
  std::u16string program = k72::system_dir() + u"\\k72msgr.exe";
  DWORD pid = 0;
  EXPECT_EQ(k72::session::start_program(5, program, &pid), 0u);
  EXPECT_GT(pid, 0u);
  EXPECT_EQ(k72::session::start_program(5, u"C:\\k72msgr.exe", &pid), DWORD(ERROR_ACCESS_DENIED));
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(agent.stop(), 0);
  auto started = agent.started();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].error, 0u);
  EXPECT_EQ(started[0].path, k72::to_utf8(program));
  EXPECT_EQ(started[1].error, unsigned(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(agent.shown().empty());
}

TEST(DesktopAgentOptions, BadOptionsAreRefused) {
  const char* build = std::getenv("K72_BUILD_DIR");
  ASSERT_TRUE(build);
  for (const char* args : {"--session abc", "--session 4294967295", "--backend x11", "--press YES,MAYBE",
                           "--press 0", "--backend headless --screenshots /tmp", "--log"}) {
    std::string command = std::string(build) + "/bin/k72-session " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << args;
  }
}

// In the agent's own process: the window is there while the box waits, and
// goes when the sender's time is up or the agent stops.
TEST(MessageWindows, TimeoutAndStopCloseTheWindow) {
  setenv("K72_UI_BACKEND", "qt", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("K72_UI_INTERACTIVE", "1", 1);
  if (k72::ui::backend_name() != "qt") GTEST_SKIP() << "the Qt backend cannot start";
  k72::session::MessageWindows boxes({}, {});
  k72::session::Message m;
  m.title = u"Set Media";
  m.text = u"Set Media and Press OK";
  m.style = MB_OKCANCEL;
  m.timeout_s = 4;  // 200 ms at this time scale
  std::atomic<bool> seen{false};
  std::thread look([&] {
    for (int i = 0; i < 2000 && !seen; ++i) {
      HWND w = k72::ui::find_window(u"Set Media");
      seen = w && k72::ui::visible(w);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  k72::session::ShownMessage r = boxes.show(m);
  look.join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(r.window);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.answer, std::optional<DWORD>(IDTIMEOUT));
  EXPECT_EQ(k72::ui::find_window(u"Set Media"), nullptr);

  // Without a timeout the box waits until the agent stops.
  m.timeout_s = 0;
  std::thread stopper([&] {
    for (int i = 0; i < 2000 && !k72::ui::find_window(u"Set Media"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    boxes.stop();
  });
  r = boxes.show(m);
  stopper.join();
  EXPECT_TRUE(r.window);
  EXPECT_FALSE(r.answer);
  EXPECT_TRUE(k72::ui::top_windows().empty());
  EXPECT_FALSE(boxes.show(m).answer);  // a stopped agent shows nothing more
}

}  // namespace
