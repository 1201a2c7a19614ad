// The messenger: request texts read within their bytes, and the file-out
// dialog driven over the pipe like the driver and a person would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

#include "k72/clock.h"
#include "messenger_fixture.h"

namespace {

using namespace msgrtest;
using k72::ui::view;

// ---- request and reply texts --------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  int fields;
  FILEOUT_STATE want;
};

FILEOUT_STATE state(int r, int t, int n, int p, int f, const char* pkg, int hue, const char* printer) {
  FILEOUT_STATE s{r, t, n, p, f, {}, hue, {}};
  std::snprintf(s.package, sizeof(s.package), "%s", pkg);
  std::snprintf(s.printer, sizeof(s.printer), "%s", printer);
  return s;
}

TEST(FileoutRequest, ParsesWithinItsBytes) {
  const FILEOUT_STATE before = state(7, 7, 7, 7, 7, "OLD", 7, "old");
  const std::string long_word(300, 'x');
  const ParseCase cases[] = {
      {"full", "2 1 0 9 1 20070417B00 3 Vorn/K-72/USB", 8, state(2, 1, 0, 9, 1, "20070417B00", 3, "Vorn/K-72/USB")},
      {"fields missing keep their values", "1 0", 2, state(1, 0, 7, 7, 7, "OLD", 7, "old")},
      {"not a number", "x 1 2", 0, before},
      {"empty", "", 0, before},
      {"package name cut at 15, next field still found", "0 0 0 8 0 ABCDEFGHIJKLMNOPQRSTUVWXYZ 2 P", 8,
       state(0, 0, 0, 8, 0, "ABCDEFGHIJKLMNO", 2, "P")},
      {"printer name cut at 127", "0 0 0 8 0 PKG 0 " + long_word, 8,
       state(0, 0, 0, 8, 0, "PKG", 0, std::string(127, 'x').c_str())},
      {"numbers beyond 32 bits keep their low bits", "4294967306 -1 0 8 0 P 0 N", 8,
       state(10, -1, 0, 8, 0, "P", 0, "N")},
      {"a NUL ends the text", std::string("3 1\0 0 8", 8), 2, state(3, 1, 7, 7, 7, "OLD", 7, "old")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text lies in a block of exactly its size, without a terminator.
    std::unique_ptr<char[]> block(new char[c.text.size() + 1]);
    std::memcpy(block.get(), c.text.data(), c.text.size());
    FILEOUT_STATE s = before;
    EXPECT_EQ(parse_fileout_request(block.get(), c.text.size(), &s), c.fields);
    EXPECT_EQ(s.ribbon, c.want.ribbon);
    EXPECT_EQ(s.transfer, c.want.transfer);
    EXPECT_EQ(s.never, c.want.never);
    EXPECT_EQ(s.printerType, c.want.printerType);
    EXPECT_EQ(s.flags, c.want.flags);
    EXPECT_STREQ(s.package, c.want.package);
    EXPECT_EQ(s.hue, c.want.hue);
    EXPECT_STREQ(s.printer, c.want.printer);
  }
}

TEST(FileoutRequest, ReplyTextAndBlanks) {
  FILEOUT_STATE s = state(2, 1, 0, 1, 8, "20070417B00", 3, "x");
  char out[64];
  EXPECT_EQ(format_fileout_reply(&s, out, sizeof(out)), 23);
  EXPECT_STREQ(out, "2 1 0 1 8 20070417B00 3");
  char small[8];
  format_fileout_reply(&s, small, sizeof(small));
  EXPECT_STREQ(small, "2 1 0 1");
  char name[] = "My/K-72/on/USB";
  restore_blanks(name);
  EXPECT_STREQ(name, "My K-72 on USB");
}

// ---- the dialog ----------------------------------------------------------

class FileoutDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    k72::set_time_scale(0.01);
    install_package(root_, 'B', "20070417B00", {{"Std", "Vivid"}, {"Natural", "Warm", "Cool"}});
    install_package(root_, 'B', "20080101B01", {{}, {"One"}});
    install_package(root_, 'C', "20090101C00", {{}, {"Alpha", "Beta"}});
    root_.write_file("C/Program Files/Vorn/K-72B Color Package/broken/readme.txt", "no color.ini here");
    messenger_ = std::make_unique<RunningMessenger>();
  }
  void TearDown() override {
    messenger_.reset();
    k72::set_time_scale(1);
  }
  // Sends the request on a thread of its own; the reply comes later.
  std::future<std::string> ask(const std::string& request) {
    return std::async(std::launch::async, [request] { return exchange(request); });
  }
  k72test::TempRoot root_;
  std::unique_ptr<RunningMessenger> messenger_;
};

TEST_F(FileoutDialog, ListsFollowTheRequestAndOkAnswersTheChoices) {
  auto reply = ask("1 0 0 8 0 20070417B00 2 Vorn/K-72/on/USB001");
  HWND dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(k72::ui::text(GetDlgItem(dlg, IDC_PRINTER_NAME)), u"Vorn K-72 on USB001");
  EXPECT_EQ(items(dlg, IDC_RIBBON), (std::vector<std::u16string>{u"PHOTO", u"COLOR", u"MONOCHROME", u"COLOR(+P)"}));
  EXPECT_EQ(items(dlg, IDC_TRANSFER).size(), 2u);
  auto type = view(GetDlgItem(dlg, IDC_PRINTER_TYPE));
  EXPECT_EQ(type.items[type.selection], u"K-72B");
  EXPECT_FALSE(type.enabled);  // bit 3 locks the printer type
  EXPECT_TRUE(view(GetDlgItem(dlg, IDC_RIBBON)).enabled);
  // B packages only (the folder without a color.ini is left out), newest
  // scanned first.
  EXPECT_EQ(items(dlg, IDC_PACKAGE), (std::vector<std::u16string>{u"20080101B01", u"20070417B00"}));
  EXPECT_EQ(view(GetDlgItem(dlg, IDC_PACKAGE)).selection, 1);
  auto hue = view(GetDlgItem(dlg, IDC_HUE));
  EXPECT_EQ(hue.items, (std::vector<std::u16string>{u"Natural", u"Warm", u"Cool"}));  // ribbon 1's hues
  EXPECT_EQ(hue.selection, 2);
  EXPECT_FALSE(view(GetDlgItem(dlg, IDC_COUNTDOWN)).visible);  // no count-down asked

  // Another package: its hue list; the selection 2 is beyond its one entry.
  ASSERT_TRUE(k72::ui::select(GetDlgItem(dlg, IDC_PACKAGE), 0));
  hue = view(GetDlgItem(dlg, IDC_HUE));
  EXPECT_EQ(hue.items, (std::vector<std::u16string>{u"One"}));
  EXPECT_EQ(hue.selection, 0);
  ASSERT_TRUE(k72::ui::select(GetDlgItem(dlg, IDC_TRANSFER), 1));
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDC_NEVER)));
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(reply.get(), "1 1 1 0 0 20080101B01 0");
}

TEST_F(FileoutDialog, PrinterTypeNineShowsTheCSeriesLockedAndAnUnknownPackageTakesTheFirst) {
  auto reply = ask("9 0 0 9 8 NOSUCHPACKAGE 1 K72C");
  HWND dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  auto type = view(GetDlgItem(dlg, IDC_PRINTER_TYPE));
  EXPECT_EQ(type.items[type.selection], u"K-72C");
  EXPECT_FALSE(type.enabled);
  auto ribbon = view(GetDlgItem(dlg, IDC_RIBBON));
  EXPECT_EQ(ribbon.selection, 1);
  EXPECT_FALSE(ribbon.enabled);
  auto package = view(GetDlgItem(dlg, IDC_PACKAGE));
  EXPECT_EQ(package.items, (std::vector<std::u16string>{u"20090101C00"}));
  EXPECT_EQ(package.selection, 0);
  EXPECT_FALSE(package.enabled);  // dialog flag bit 3
  EXPECT_EQ(items(dlg, IDC_HUE), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  EXPECT_EQ(view(GetDlgItem(dlg, IDC_HUE)).selection, 1);
  EXPECT_FALSE(k72::ui::select(GetDlgItem(dlg, IDC_PACKAGE), 0));  // locked lists take no input
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  // The lists give back their positions, the flags come back unchanged.
  EXPECT_EQ(reply.get(), "1 0 0 1 8 20090101C00 1");
}

TEST_F(FileoutDialog, PrinterTypeChangeRefillsPackagesAndHues) {
  auto reply = ask("0 0 0 0 0 20070417B00 1 P");
  HWND dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(items(dlg, IDC_HUE), (std::vector<std::u16string>{u"Std", u"Vivid"}));
  ASSERT_TRUE(k72::ui::select(GetDlgItem(dlg, IDC_PRINTER_TYPE), 1));
  EXPECT_EQ(items(dlg, IDC_PACKAGE), (std::vector<std::u16string>{u"20090101C00"}));
  EXPECT_TRUE(items(dlg, IDC_HUE).empty());  // that package has no photo hues
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(reply.get(), "0 0 0 1 0 20090101C00 1");  // no hue chosen: the request's stays
}

TEST_F(FileoutDialog, CountDownAcceptsTheDefaultUnlessTouched) {
  auto reply = ask("2 1 0 8 1 20070417B00 0 P");
  HWND dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  auto field = view(GetDlgItem(dlg, IDC_COUNTDOWN));
  EXPECT_TRUE(field.visible);
  uint64_t start = k72::platform_ms();
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_GE(k72::platform_ms() - start, 28000u);  // about 30 s of the platform clock
  EXPECT_EQ(reply.get(), "2 1 0 0 1 20070417B00 0");

  // Opening a list stops and hides the count-down: the dialog stays.
  auto second = ask("2 1 0 8 1 20070417B00 0 P");
  dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(k72::ui::select(GetDlgItem(dlg, IDC_RIBBON), 0));
  EXPECT_FALSE(view(GetDlgItem(dlg, IDC_COUNTDOWN)).visible);
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(600)), std::future_status::timeout);  // 60 s platform
  EXPECT_TRUE(k72::ui::find_window(kCaption));
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(second.get(), "0 1 0 0 1 20070417B00 0");
}

TEST_F(FileoutDialog, OversizedRequestIsDroppedAndEndStopsTheProgram) {
  // A request beyond the pipe's buffer fails the read: no dialog, no reply.
  EXPECT_EQ(exchange(std::string(5000, '7')), "");
  auto reply = ask("0 0 0 8 1 20070417B00 0 P");  // the next request is served
  HWND dlg = wait_for_dialog();
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
  EXPECT_EQ(reply.get(), "0 0 0 0 1 20070417B00 0");

  // A second copy ends at once while this one runs.
  EXPECT_EQ(messenger_main(), 0);
  messenger_->end();
  EXPECT_EQ(messenger_->exit_code(), 0);
  EXPECT_FALSE(WaitNamedPipeW(MSGR_PIPE_NAME, 100));
}

}  // namespace
