// A print whose driver asks the user: the box comes through the desktop
// session agent k72-session as a window (Qt's offscreen platform), the
// button pressed on it goes back to the driver, and the driver acts on it.
#include <gtest/gtest.h>

#include <string>

#include "k72test/desktop_session.h"
#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "test_images.h"
#include "win/windows.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace fs = std::filesystem;

namespace {

const char* kQueue = "Vorn K-72B(1xx)";

std::string run(const std::string& program, const std::string& args, int* status) {
  k72test::ProgramResult r = k72test::run(program, args);
  *status = r.status;
  return r.out;
}

size_t files_in(const fs::path& dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Two copies: after the first the driver asks for media ("Set Media and
// Press OK"); OK prints the second, Cancel keeps the first alone. The
// spooler (so the driver) and the agent run in the case's language.
struct Case {
  const char* press;
  size_t prints;
  const char* lang;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.press << " (" << c.lang << ")"; }

class DesktopSessionPrint : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopSessionPrint, DriverMessageShownAsWindowAndItsAnswerReachesTheDriver) {
  if (!k72test::DesktopSession::qt_built()) GTEST_SKIP() << "the Qt backend (libk72ui_qt.so) is not built";
  const Case& c = GetParam();
  setenv("K72_UI_LANG", c.lang, 1);
  struct LangReset {
    ~LangReset() { unsetenv("K72_UI_LANG"); }
  } lang_reset;
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  WCHAR path[MAX_PATH];
  for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
    ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  int status = 0;
  std::string out = run("k72ctl", "colorpack install", &status);
  ASSERT_EQ(status, 0) << out;
  fs::path scenario = root.write_file(
      "scenario.json",
      R"({"printer": {"firmware": "5207", "ribbon": {"type": 1, "kind": 1}}, "user": {"disc_on_load": true}, "faults": []})");
  fs::path sock = root.path() / "emu.sock", state = root.path() / "emu-state";
  std::string error;
  ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
  ASSERT_TRUE(spooler.start(&error)) << error;
  out = run("k72ctl", "port add USB001 --socket '" + sock.string() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  out = run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn", &status);
  ASSERT_EQ(status, 0) << out;
  k72test::DesktopSession desktop(root.path(), 1, {c.press});
  ASSERT_TRUE(desktop.start(&error)) << error;
  fs::path image = root.path() / "label.png";
  ASSERT_TRUE(k72print_test::write_png(image, 64, 64, k72print_test::pattern_bgr(64, 64, 3)));

  out = run("k72print", std::string("--printer '") + kQueue + "' --copies 2 '" + image.string() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(desktop.stop(), 0);
  auto shown = desktop.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].how, "window");
  EXPECT_EQ(shown[0].answer, c.press == std::string("OK") ? "1" : "2");
  EXPECT_EQ(shown[0].text, std::string(kQueue) + "\n\n" + c.text);
  EXPECT_EQ(files_in(state / "prints"), c.prints);
  // The window as shown, kept beside the other screenshots of the build.
  ASSERT_TRUE(fs::exists(shown[0].shot)) << shown[0].shot;
  const char* build = std::getenv("K72_BUILD_DIR");
  fs::path keep = fs::path(build ? build : ".") / "screenshots";
  fs::create_directories(keep);
  fs::copy_file(shown[0].shot, keep / (std::string("session-box-") + c.lang + ".png"),
                fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Answers, DesktopSessionPrint,
                         ::testing::Values(Case{"OK", 2, "en", "Set Media and Press OK"},
                                           Case{"CANCEL", 1, "ja", "メディアをセットしてOKを押してください"}),
                         [](const auto& info) { return std::string(info.param.press) + "_" + info.param.lang; });

}  // namespace
