// ArmModeTool driven headless: the stored state read from the switch file,
// the two boxes acting as one switch, Apply writing the file, the result
// texts in both languages, the about box, and the driver's reading of the
// file the tool wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "armmode.h"
#include "k72/ui.h"
#include "k72test/temp_root.h"
#include "running_tool.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "von.h"

namespace {

// The same file as C:\ProgramData\Vorn\K-72\EnableRobotics, seen from the host: the drive is the
// directory C below the temporary root.
constexpr char kSwitchRel[] = "C/ProgramData/Vorn/K-72/EnableRobotics";

// Each test gets a fresh root, because GoogleTest builds a new fixture object per test. The
// environment variables and the message box log belong to the process and would carry over, so
// SetUp resets them.
struct ArmModeTest : ::testing::Test {
  k72test::TempRoot root;
  void SetUp() override {
    unsetenv("K72_UI_LANG");
    unsetenv("K72_OS_VERSION");
    k72::ui::clear_message_box_log();
    k72::ui::clear_message_box_answers();
  }
  void TearDown() override { unsetenv("K72_UI_LANG"); }
  std::filesystem::path switch_path() const { return root.path() / kSwitchRel; }
  std::string switch_text() const {
    std::ifstream in(switch_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // An empty file yields an empty string, not "<missing>": inserting nothing marks s as failed,
    // while in fails only when the file could not be opened.
    return in ? s.str() : "<missing>";
  }
  // The tool does not create folders, so a test that expects Apply to write without an earlier
  // switch file must call this first.
  void make_log_directory() const { std::filesystem::create_directories(switch_path().parent_path()); }
};

// Loads by the exact id without armmode_text_id, so Japanese tests must name the twin's id. A
// missing id gives an empty string.
std::u16string loaded(UINT id) {
  WCHAR text[512] = {};
  LoadStringW(nullptr, id, text, 512);
  return text;
}

// One run of the tool with its window. The member order matters: tool is initialised first and
// starts armmode_main, then dlg waits for the window that run opens. The destructor cancels a
// dialog that is still open before tool is destroyed; after Apply or Cancel the window is gone and
// nothing is clicked.
struct Dialog {
  tooltest::RunningTool tool{armmode_main};
  HWND dlg = tooltest::wait_for_window(ARMMODE_CAPTION);
  HWND item(int id) const { return GetDlgItem(dlg, id); }
  std::u16string title() const { return k72::ui::text(item(IDC_ARM_TITLE)); }
  std::u16string message() const { return k72::ui::text(item(IDC_ARM_MESSAGE)); }
  bool on() const { return k72::ui::checked(item(IDC_ARM_ON)); }
  bool off() const { return k72::ui::checked(item(IDC_ARM_OFF)); }
  bool apply_enabled() const { return k72::ui::enabled(item(IDOK)); }
  ~Dialog() {
    if (IsWindow(dlg)) k72::ui::click(item(IDCANCEL));
  }
};

TEST_F(ArmModeTest, StoredStateFollowsTheSwitchFile) {
  // Any number other than zero means on, so "2" and "-3" count, and a leading space or a line end
  // does no harm. Text without a number and an empty file mean off. In the long row of zeros the 1
  // lies beyond the 14 bytes that are read, so it is off too.
  struct Case {
    const char* content;  // nullptr: no file
    bool on;
  } cases[] = {{nullptr, false}, {"2", true}, {"1", true}, {"0", false}, {"x", false},
               {"", false},      {"-3\r\n", true}, {" 7", true}, {"00000000000000001", false}};
  for (const Case& c : cases) {
    // Clears the file of the previous case, which the case without content depends on.
    std::filesystem::remove(switch_path());
    if (c.content) root.write_file(kSwitchRel, c.content);
    // The file is read once, at WM_INITDIALOG, so each case needs a new dialog, opened after the
    // file is in place.
    Dialog d;
    ASSERT_NE(d.dlg, nullptr);
    SCOPED_TRACE(c.content ? c.content : "(missing)");
    EXPECT_EQ(d.on(), c.on);
    EXPECT_EQ(d.off(), !c.on);
    EXPECT_FALSE(d.apply_enabled());
    EXPECT_EQ(d.title(), loaded(c.on ? IDS_ARM_TITLE_ON : IDS_ARM_TITLE_OFF));
    EXPECT_EQ(d.message(), loaded(c.on ? IDS_ARM_MESSAGE_ON : IDS_ARM_MESSAGE_OFF));
  }
}

TEST_F(ArmModeTest, EitherBoxTogglesTheOneSwitch) {
  // The value 2 is one that Apply never writes, so finding it again at the end shows that the file
  // was left untouched.
  root.write_file(kSwitchRel, "2");
  Dialog d;
  ASSERT_NE(d.dlg, nullptr);
  // ON while on: the selection goes off.
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_ON)));
  EXPECT_FALSE(d.on());
  EXPECT_TRUE(d.off());
  EXPECT_TRUE(d.apply_enabled());
  EXPECT_EQ(d.title(), loaded(IDS_ARM_TITLE_TO_OFF));
  EXPECT_EQ(d.message(), loaded(IDS_ARM_MESSAGE_TO_OFF));
  // ON again: back to the stored state.
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_ON)));
  EXPECT_TRUE(d.on());
  EXPECT_FALSE(d.off());
  EXPECT_FALSE(d.apply_enabled());
  EXPECT_EQ(d.title(), loaded(IDS_ARM_TITLE_ON));
  // OFF switches as well, and OFF again returns.
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_OFF)));
  EXPECT_TRUE(d.off());
  EXPECT_TRUE(d.apply_enabled());
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_OFF)));
  EXPECT_TRUE(d.on());
  EXPECT_FALSE(d.apply_enabled());
  // Cancel writes nothing.
  k72::ui::click(d.item(IDCANCEL));
  EXPECT_TRUE(tooltest::wait_until_gone(d.dlg));
  EXPECT_EQ(switch_text(), "2");
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

TEST_F(ArmModeTest, ApplyWritesTheSwitchAndTheDriverReadsIt) {
  // Needed for the last step, which has no switch file to start from: Apply can then create the
  // file only if its folder exists.
  make_log_directory();
  VON_Init();  // the log directory the driver reads its switch files from
  // Every step clicks ON once, which flips the stored state: "0" becomes "1", "2" becomes "0", and
  // a missing file counts as off and becomes "1".
  struct Step {
    const char* before;
    const char* written;
    UINT result;
    int driverValue;  // robotics value with the check box on
  } steps[] = {{"0", "1", IDS_ARM_RESULT_ON, 1}, {"2", "0", IDS_ARM_RESULT_OFF, 0}, {nullptr, "1", IDS_ARM_RESULT_ON, 1}};
  for (const Step& s : steps) {
    std::filesystem::remove(switch_path());
    if (s.before) root.write_file(kSwitchRel, s.before);
    k72::ui::clear_message_box_log();
    Dialog d;
    ASSERT_NE(d.dlg, nullptr);
    ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_ON)));
    ASSERT_TRUE(k72::ui::click(d.item(IDOK)));
    // Apply writes the file and shows its message before it ends the dialog, so both can be
    // checked once the window is gone.
    ASSERT_TRUE(tooltest::wait_until_gone(d.dlg));
    EXPECT_EQ(switch_text(), s.written);
    auto log = k72::ui::message_box_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, ARMMODE_RESULT_CAPTION);
    EXPECT_EQ(log[0].text, loaded(s.result));
    EXPECT_EQ(log[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    // Reads the file back through the driver's own reader, so the tool's write path and the
    // driver's read path must name the same file.
    EXPECT_EQ(robotics_value(1, read_switch_file(SW_ENABLE_ROBOTICS)), s.driverValue);
  }
}

TEST_F(ArmModeTest, MissingLogDirectoryOpensOffAndApplyStillReports) {
  Dialog d;
  ASSERT_NE(d.dlg, nullptr);
  EXPECT_TRUE(d.off());
  // Clicking OFF while off turns the switch on, as either box toggles. That is why the ON result
  // text is expected below although no file was written.
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_OFF)));
  ASSERT_TRUE(k72::ui::click(d.item(IDOK)));
  ASSERT_TRUE(tooltest::wait_until_gone(d.dlg));
  EXPECT_EQ(switch_text(), "<missing>");
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, loaded(IDS_ARM_RESULT_ON));
}

TEST_F(ArmModeTest, JapaneseTexts) {
  // Must be set before the dialog opens, since the language is read at WM_INITDIALOG. TearDown
  // removes it even when an assertion ends the test early.
  setenv("K72_UI_LANG", "ja", 1);
  make_log_directory();
  Dialog d;
  ASSERT_NE(d.dlg, nullptr);
  // The ids are the Japanese twins from kTwins: 125 and 126 belong to 113 and 114, the off texts,
  // since no switch file exists yet.
  EXPECT_EQ(d.title(), loaded(125));
  EXPECT_EQ(d.message(), loaded(126));
  EXPECT_EQ(k72::ui::text(d.item(IDOK)), u"適用");
  ASSERT_TRUE(k72::ui::click(d.item(IDC_ARM_ON)));
  EXPECT_EQ(d.title(), loaded(123));
  EXPECT_EQ(d.message(), loaded(124));
  ASSERT_TRUE(k72::ui::click(d.item(IDOK)));
  ASSERT_TRUE(tooltest::wait_until_gone(d.dlg));
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, loaded(119));
  EXPECT_EQ(log[0].caption, ARMMODE_RESULT_CAPTION);  // English only
  EXPECT_EQ(switch_text(), "1");
}

TEST_F(ArmModeTest, AboutBoxFromTheWindowMenu) {
  Dialog d;
  ASSERT_NE(d.dlg, nullptr);
  // The empty first entry is the separator added ahead of the about entry.
  EXPECT_EQ(k72::ui::view(d.dlg).system_menu, (std::vector<std::u16string>{u"", u"ArmMode Version(&A)..."}));
  ASSERT_TRUE(k72::ui::choose_system_menu(d.dlg, IDM_ARM_ABOUT));
  HWND about = tooltest::wait_for_window(u"K-72 Driver Configure Program");
  ASSERT_NE(about, nullptr);
  bool found = false;
  for (HWND c : k72::ui::children(about)) found |= k72::ui::text(c) == u"ArmModeTool Version 1.00";
  EXPECT_TRUE(found);
  ASSERT_TRUE(k72::ui::click(GetDlgItem(about, IDOK)));
  EXPECT_TRUE(tooltest::wait_until_gone(about));
  // Closing the about box ends only that box; the main dialog stays open.
  EXPECT_TRUE(IsWindow(d.dlg));
}

TEST_F(ArmModeTest, WritePathFollowsTheWindowsVersion) {
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(robotics_switch_write_path(path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"C:\\ProgramData\\Vorn\\K-72\\EnableRobotics");
  // Both versions can be checked in one process because robotics_switch_write_path asks for the
  // version on each call. A major version of 5 is below 6 and selects the Application Data folder.
  setenv("K72_OS_VERSION", "5.1", 1);
  ASSERT_TRUE(robotics_switch_write_path(path, MAX_PATH));
  unsetenv("K72_OS_VERSION");
  std::u16string p(path);
  EXPECT_NE(p.find(u"\\Application Data\\Vorn\\K-72\\EnableRobotics"), std::u16string::npos) << std::string(p.begin(), p.end());
  // C:\ProgramData alone has 14 characters, so 10 are too few even before the folder is appended.
  EXPECT_FALSE(robotics_switch_write_path(path, 10));
}

}  // namespace
