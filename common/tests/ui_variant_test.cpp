// What the user interface's variant does differently: its start-up notes,
// its tags and its colour package record.
#include <gtest/gtest.h>

#include <string>

#include "colorini.h"
#include "common_test_support.h"
#include "oplog.h"
#include "trace.h"
#include "von.h"

namespace {

using commontest::host;
using commontest::read_file;
using commontest::utf16le;

// Runs VON_Init under the TempRoot fixture and then checks what comes out: the bytes of a log
// file, a packet at a local receiver, and a record read from a color.ini. The trace switch, the
// trace and the colour records outlive a test object, so TearDown clears them before the base
// class takes the root down.
class UiVariant : public commontest::TempRoot {
 protected:
  void TearDown() override {
    netdebug = 0;
    trace_stop();
    CI_FreeColoriniInfo();
    TempRoot::TearDown();
  }
};

TEST_F(UiVariant, StartUpNotesItsDirectoriesInLog72) {
  VON_Init();
  EXPECT_EQ(pWTSGetActiveConsoleSessionId, nullptr);
  std::string log = read_file(host(logdir) / "K72log_0000072.txt");
  ASSERT_GE(log.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark, which is why the lines below are searched
  // for as UTF-16LE bytes.
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  for (const std::u16string& line :
       {u"|U|logdir:" + std::u16string(logdir) + u"\r\n", u"|U|colorDirK72B:" + std::u16string(colorDirK72B) + u"\r\n",
        u"|U|colorDirK72C:" + std::u16string(colorDirK72C) + u"\r\n"}) {
    EXPECT_NE(log.find(utf16le(line)), std::string::npos);
  }
}

TEST_F(UiVariant, TracePacketsAreTaggedUi) {
  VON_Init();
  commontest::TraceReceiver receiver;
  commontest::set_machine_dword(u"netdebug", 1);
  commontest::set_machine_dword(u"netdebugPort", receiver.port());
  trace_start();
  trace_text("hello");
  std::string packet;
  ASSERT_TRUE(receiver.next(&packet));
  // The explicit length keeps the six NULs after the tag; built from the literal alone, the string
  // would end at "UI".
  EXPECT_EQ(packet.substr(0, 8), std::string("UI\0\0\0\0\0\0", 8));
  EXPECT_EQ(commontest::packet_text(packet), u"hello");
}

TEST_F(UiVariant, PackageRecordsHaveNoPreheatValues) {
  VON_Init();
  commontest::write_file(host(colorDirK72B) / "p" / "color.ini",
                         "x T 20070417B00 1 2 3 4 ON_YOUR_MARK z r 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 250 30 "
                         "ON_YOUR_MARK z1 r1");
  CI_GetColoriniInfo();
  colorini* ci = CI_FindPackage(u"20070417B00");
  ASSERT_NE(ci, nullptr);
  static_assert(sizeof(*ci) == 2072);
  EXPECT_STREQ(ci->rbn[1].zeduDuv, "z1");
  EXPECT_STREQ(ci->rbn[2].rovuFile, "r1");
}

}  // namespace
