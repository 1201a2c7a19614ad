// The driver's messages: the text and caption from its string table in the
// user's language, delivered to the console session's agent (or, before
// Vista, to MessageBoxW), and the button that comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "k72/strings.h"
#include "k72/ui.h"
#include "k72test/scripted_session.h"
#include "k72test/temp_root.h"
#include "user_message.h"
#include "von.h"
#include "win/winuser.h"

namespace {

std::string utf8(LPCWSTR s) { return k72::to_utf8(s); }

// The table covers the three variations of the format: a code in lower-case hex without padding
// (0x1F gives 1fh), no error line at all for code 0, and an empty printer name, whose two line
// breaks still stand.
TEST(DriverMessages, TextIsPrinterMessageAndCodeWithinTheLimit) {
  struct Case {
    const char16_t* printer;
    const char16_t* message;
    DWORD code;
    std::u16string expected;
  } cases[] = {
      {u"K72 A", u"Printer Error", 0x8005, u"K72 A\n\nPrinter Error\nError Code:8005h"},
      {u"K72 A", u"Print End?", 0, u"K72 A\n\nPrint End?"},
      {u"", u"x", 0x1F, u"\n\nx\nError Code:1fh"},
  };
  for (const auto& c : cases) {
    WCHAR out[MSG_TEXT_CHARS];
    format_user_message(out, c.printer, c.message, c.code);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  // The name alone is over the limit, so the result is 255 of its 400 letters and the terminator.
  // The message and the code find no room and are dropped without an error.
  std::u16string longName(400, u'n');
  WCHAR out[MSG_TEXT_CHARS];
  format_user_message(out, longName.c_str(), u"tail", 0x8201);
  EXPECT_EQ(std::u16string(out), std::u16string(MSG_TEXT_CHARS - 1, u'n'));
}

TEST(DriverMessages, StringTableHasEnglishAndJapanese) {
  const LANGID en = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), ja = MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);
  EXPECT_EQ(utf8(driver_string_in(1995, en)), "Vorn K72 Printer ");
  EXPECT_EQ(utf8(driver_string_in(1999, en)), "Media not Present.\nSet the Media and press OK");
  EXPECT_EQ(utf8(driver_string_in(2004, ja)), "メディアをセットしてOKを押してください");
  // A number missing from the table gives null and not an empty string; ShowUserMessage tests for
  // exactly this before it formats the text.
  EXPECT_EQ(driver_string_in(1998, en), nullptr);
  for (UINT id : {1u, 1952u, 1995u, 1996u, 1999u, 2000u, 2003u, 2004u, 2007u, 2008u, 2010u, 2011u, 2012u, 2013u,
                  2014u, 2015u, 2016u, 2017u, 2020u, 2021u, 2022u, 2023u, 2024u, 2025u, 2026u, 2044u, 2045u}) {
    // These two must be ASSERTs: building a std::u16string from null below would be undefined.
    // Comparing the two languages then catches an English text left in the Japanese table.
    ASSERT_NE(driver_string_in(id, en), nullptr) << id;
    ASSERT_NE(driver_string_in(id, ja), nullptr) << id;
    EXPECT_NE(std::u16string(driver_string_in(id, en)), std::u16string(driver_string_in(id, ja))) << id;
  }
}

class DriverMessageDelivery : public ::testing::Test {
 protected:
  // The driver keeps the system version, the session function and the log folder in globals, so
  // they are set again before each test. A null function pointer would make ShowUserMessage use
  // WTS_NO_CONSOLE_SESSION instead of asking for the session.
  void SetUp() override {
    f_OsIsVistaOrLater = 1;
    pWTSGetActiveConsoleSessionId = &WTSGetActiveConsoleSessionId;
    std::u16string dir = k72::to_utf16(root.path().string() + "/");
    lstrcpynW(logdir, dir.c_str(), MAX_PATH);
  }
  // The environment belongs to the whole process. A Japanese setting left behind would break the
  // English caption expected by a later test.
  void TearDown() override { unsetenv("K72_UI_LANG"); }
  k72test::TempRoot root;
};

TEST_F(DriverMessageDelivery, ConsoleSessionShowsTheBoxAndAnswers) {
  // The answers are used in order: NO for the first box, CANCEL for the second.
  k72test::ScriptedSession session(root.path(), 2, {"NO", "CANCEL"});
  std::string error;
  ASSERT_TRUE(session.start(&error)) << error;
  EXPECT_EQ(ShowUserMessage(u"K72 B", 2000, MB_YESNO, 0), IDNO);
  // Changed while the session runs: the second box must already be Japanese, so the language may
  // not be remembered from the first call.
  setenv("K72_UI_LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(ShowUserMessage(u"K72 B", 1996, MB_OKCANCEL, 0x8201), IDCANCEL);
  session.stop();
  auto shown = session.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].session, 2u);
  EXPECT_EQ(shown[0].title, "Vorn K72 Printer ");
  EXPECT_EQ(shown[0].text, "K72 B\n\nPrint End?");
  // 0x2000 task-modal, 0x30 warning icon and 0x4 for the Yes and No buttons.
  EXPECT_EQ(shown[0].style, 0x2034u);
  EXPECT_TRUE(shown[0].wait);
  EXPECT_EQ(shown[0].timeout, 0u);
  EXPECT_EQ(shown[1].title, "Vorn K72 プリンタ ");
  EXPECT_EQ(shown[1].text, "K72 B\n\nプリンタエラー\nError Code:8201h");
}

TEST_F(DriverMessageDelivery, NobodyLoggedOnGivesZero) {
  // No scripted session is started here, so sending fails. The 0 cannot be mistaken for a button,
  // as IDOK is already 1.
  EXPECT_EQ(ShowUserMessage(u"K72 B", 2004, MB_OKCANCEL, 0), 0);
  std::ifstream in(root.path() / "K72log_0000000.txt", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::u16string text;
  // The log is UTF-16 with the low byte first. The casts to uint8_t keep bytes from 0x80 up from
  // spreading their sign into the high byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  EXPECT_NE(text.find(u"no user session to show the message"), std::u16string::npos);
}

TEST_F(DriverMessageDelivery, BeforeVistaTheBoxIsAMessageBox) {
  f_OsIsVistaOrLater = 0;
  k72::ui::clear_message_box_log();
  // The answer has to be queued before the call, and the log cleared, since both outlive a single
  // test. With no session running, IDCANCEL can only come from the message box.
  k72::ui::push_message_box_answer(IDCANCEL);
  EXPECT_EQ(ShowUserMessage(u"K72 C", 2004, MB_OKCANCEL, 0), IDCANCEL);
  auto log = k72::ui::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"Vorn K72 Printer ");
  EXPECT_EQ(log[0].text, u"K72 C\n\nSet Media and Press OK");
  EXPECT_EQ(log[0].type, 0x2031u);
}

}  // namespace
