// The autoloader link: the message on the wire, the answers read back, and
// exchanges with the rq30-sim stand-in on a free loopback port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "autoloader_link.h"
#include "k72/clock.h"
#include "k72test/rq30_process.h"
#include "k72test/temp_root.h"
#include "win/windows.h"
#include "win/winsock2.h"

namespace {

LONG le32(const BYTE* p) { return static_cast<LONG>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24); }

TEST(AutoloaderMessage, WireLayout) {
  std::u16string longName(300, u'x');
  longName[0] = u'\u30D7';
  struct Case {
    const char16_t* name;
    LONG value, code, count;
    size_t nameChars;  // characters that reach the field
  } cases[] = {
      {u"K-72B", 0x01646400, 5, 3, 5},
      {nullptr, -1, 0, 0, 0},
      {u"", 1996 + (0x8002 << 16), 0, 0, 0},
      {longName.c_str(), 0, 16, 0, 255},
  };
  for (const auto& c : cases) {
    AutoloaderMessage msg;
    std::memset(&msg, 0xAB, sizeof msg);
    autoloader_fill_message(&msg, c.name, c.value, c.code, c.count);
    BYTE wire[AUTOLOADER_MESSAGE_SIZE];
    autoloader_pack_message(&msg, wire);
    EXPECT_EQ(le32(wire), c.value);
    EXPECT_EQ(le32(wire + 4), c.code);
    EXPECT_EQ(le32(wire + 8), c.count);
    for (size_t i = 0; i < 256; ++i) {
      WCHAR ch = static_cast<WCHAR>(wire[12 + 2 * i] | wire[13 + 2 * i] << 8);
      EXPECT_EQ(ch, i < c.nameChars ? c.name[i] : 0) << "character " << i;
    }
    AutoloaderMessage back;
    autoloader_unpack_message(wire, &back);
    EXPECT_EQ(std::memcmp(&back, &msg, sizeof msg), 0);
  }
  // Reading a field of 256 characters without a NUL still gives a name that ends.
  BYTE full[AUTOLOADER_MESSAGE_SIZE];
  std::memset(full, 'y', sizeof full);
  AutoloaderMessage back;
  autoloader_unpack_message(full, &back);
  EXPECT_EQ(back.printerName[254], u'\u7979');
  EXPECT_EQ(back.printerName[255], 0);
}

TEST(AutoloaderMessage, AnswerCodeComesOnlyFromAWholeField) {
  BYTE reply[AUTOLOADER_MESSAGE_SIZE] = {};
  reply[4] = 17;
  reply[7] = 0x80;  // a code with its top bit set stays as sent
  struct {
    DWORD received;
    LONG expected;
  } cases[] = {{0, 16}, {4, 16}, {5, 16}, {7, 16}, {8, static_cast<LONG>(0x80000011u)}, {524, static_cast<LONG>(0x80000011u)}};
  for (auto c : cases) EXPECT_EQ(autoloader_answer_code(reply, c.received, 16), c.expected) << c.received;
  EXPECT_EQ(autoloader_answer_code(nullptr, 524, 12), 12);
}

TEST(AutoloaderMessage, FieldValuesKeepOnlyTheirBits) {
  EXPECT_EQ(autoloader_consumables_value(1, 100, 50), 0x01006432);
  EXPECT_EQ(autoloader_consumables_value(3, 255, 255), 0x0300FFFF);
  // Each part keeps its own byte: no carry into its neighbour.
  EXPECT_EQ(autoloader_consumables_value(0x1FF, 0x1FF, 0x1FF), static_cast<LONG>(0xFF00FFFFu));
  EXPECT_EQ(autoloader_consumables_value(8, 0, 0x100), 0x08000000);

  struct {
    BOOL last, v0;
    DWORD fw;
    LONG mode;
  } modes[] = {{TRUE, FALSE, 6000, 0}, {FALSE, TRUE, 6000, 0}, {FALSE, FALSE, 5206, 1}, {FALSE, FALSE, 5207, 2}};
  for (auto m : modes) EXPECT_EQ(autoloader_exchange_mode(m.last, m.v0, m.fw), m.mode) << m.fw;
}

TEST(AutoloaderMessage, PortSettingFallsBackToTheStandardPort) {
  struct {
    const char* text;
    USHORT port;
  } cases[] = {{nullptr, 8492}, {"", 8492}, {"9000", 9000}, {"0", 8492}, {"65536", 8492}, {"12ab", 8492}, {"-5", 8492}};
  for (auto c : cases) {
    if (c.text) setenv(AUTOLOADER_PORT_ENV, c.text, 1);
    else unsetenv(AUTOLOADER_PORT_ENV);
    EXPECT_EQ(autoloader_port(), c.port) << (c.text ? c.text : "(unset)");
  }
  unsetenv(AUTOLOADER_PORT_ENV);
}

// Exchanges against the stand-in. The platform clock runs 2000 times faster
// (so the ten-minute answer bound is 300 ms); the stand-in inherits the scale.
class AutoloaderLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("K72_TIME_SCALE", "0.0005", 1);
    k72::set_time_scale(0.0005);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 0), &wsa);
  }
  static void TearDownTestSuite() { WSACleanup(); }

  // Starts the stand-in with the script and points the driver at it.
  void start(const std::string& script, const std::vector<std::string>& args = {}) {
    std::string error;
    ASSERT_TRUE(rq30_.start(root_.path() / "rq30", script, args, &error)) << error;
    setenv(AUTOLOADER_PORT_ENV, std::to_string(rq30_.port()).c_str(), 1);
  }
  void TearDown() override { unsetenv(AUTOLOADER_PORT_ENV); }

  k72test::TempRoot root_;
  k72test::Rq30Process rq30_;
};

TEST_F(AutoloaderLink, MessagesArriveAsSentAndAnswersComeBack) {
  start("5 answer 0\n12 answer 14 value=99\n");
  LONG answer = -7;
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B \u30D7\u30EA\u30F3\u30BF", nullptr, 0, AL_JOB_START, 3), AUTOLOADER_OK);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, autoloader_consumables_value(1, 100, 50), AL_BEFORE_COPY, 3),
            AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_ANSWER_CANCEL);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 2, AL_AFTER_TRANSFER, 2), AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_ANSWER_EXCHANGE);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 1, AL_TRAY_LOADED, 1), AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_TRAY_LOADED);  // no rule: the stand-in echoes

  auto log = rq30_.messages();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].code, 1);
  EXPECT_EQ(log[0].count, 3);
  EXPECT_EQ(log[0].printer, "K-72B \u30D7\u30EA\u30F3\u30BF");
  EXPECT_EQ(log[1].code, 5);
  EXPECT_EQ(log[1].value, 0x01006432);
  EXPECT_EQ(log[1].answer, "0");
  EXPECT_EQ(log[2].value, 2);
  EXPECT_EQ(log[2].count, 2);
  EXPECT_EQ(log[3].value, 1);
}

// What the stand-in does with code 16 against what the exchange gives; the
// caller presets the answer to 17, as the end of a job does.
TEST_F(AutoloaderLink, AnswersOfAnyLengthAndNoAnswer) {
  struct Case {
    const char* script;
    int result;
    LONG answer;
  } cases[] = {
      {"16 answer 17", AUTOLOADER_OK, 17},
      {"16 answer 0", AUTOLOADER_OK, 0},
      {"16 answer 0 bytes=4", AUTOLOADER_OK, 16},    // ends before the code field
      {"16 answer 0 bytes=7", AUTOLOADER_OK, 16},    // ends inside it
      {"16 answer 0 bytes=8", AUTOLOADER_OK, 0},
      {"16 answer 0 bytes=3000", AUTOLOADER_OK, 0},  // longer than a message
      {"16 close", AUTOLOADER_OK, 16},               // closed without a byte
      {"16 answer 0 delay=60000", AUTOLOADER_OK, 0}, // a minute is within the bound
      {"16 reset", AUTOLOADER_RECEIVE_FAILED, 17},
      {"16 silent", AUTOLOADER_RECEIVE_FAILED, 17},  // held past the bound
      {"16 answer 0 delay=1200000", AUTOLOADER_RECEIVE_FAILED, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    start(c.script);
    LONG answer = AL_ANSWER_END_OK;
    EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 0, AL_JOB_END, 0), c.result);
    EXPECT_EQ(answer, c.answer);
    rq30_.stop();
    auto log = rq30_.messages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 16);
  }
}

TEST_F(AutoloaderLink, RefusedConnectionsFailToConnect) {
  // A port nobody listens on.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t len = sizeof at;
  getsockname(probe, reinterpret_cast<sockaddr*>(&at), &len);
  closesocket(probe);
  LONG answer = 5;
  EXPECT_EQ(autoloader_exchange(ntohs(at.sin_port), 1000, u"K-72B", &answer, 0, AL_JOB_START, 1),
            AUTOLOADER_CONNECT_FAILED);

  // The stand-in refusing from the start, and after its first message.
  start("", {"--refuse"});
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", nullptr, 0, AL_JOB_START, 1), AUTOLOADER_CONNECT_FAILED);
  rq30_.stop();
  EXPECT_TRUE(rq30_.messages().empty());

  start("10 refuse\n");
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 0, AL_BEFORE_TRANSFER, 1), AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_BEFORE_TRANSFER);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 0, AL_TRANSFER_RUNNING, 1), AUTOLOADER_CONNECT_FAILED);
  EXPECT_EQ(rq30_.messages().size(), 1u);
  rq30_.stop();

  // A refusal for a while (1000 s platform, half a second here), then the
  // stand-in listens again.
  start("10 refuse 1000000\n");
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 0, AL_BEFORE_TRANSFER, 1), AUTOLOADER_OK);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", nullptr, 0, AL_TRANSFER_RUNNING, 1), AUTOLOADER_CONNECT_FAILED);
  Sleep(1600000);
  EXPECT_EQ(R_InformPrinterStatus(u"K-72B", &answer, 0, AL_BEFORE_COPY, 1), AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_BEFORE_COPY);
}

TEST_F(AutoloaderLink, SideThreadReportsAfterItEnds) {
  start("14 answer 14 delay=20000\n15 reset\n");
  LONG answer = -1, answer2 = -1;
  int result = -1, result2 = -1;
  AUTOLOADER_REQUEST wait{u"K-72B", &answer, 0, AL_EXCHANGE_WAIT, 2, &result};
  AUTOLOADER_REQUEST failing{u"K-72B", &answer2, 1, AL_TRAY_CLOSED, 2, &result2};
  HANDLE threads[2] = {CreateThread(nullptr, 0, R_InformPrinterStatusThread, &wait, 0, nullptr),
                       CreateThread(nullptr, 0, R_InformPrinterStatusThread, &failing, 0, nullptr)};
  ASSERT_NE(threads[0], nullptr);
  ASSERT_NE(threads[1], nullptr);
  EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  DWORD exit0 = 99, exit1 = 99;
  GetExitCodeThread(threads[0], &exit0);
  GetExitCodeThread(threads[1], &exit1);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  EXPECT_EQ(result, AUTOLOADER_OK);
  EXPECT_EQ(answer, AL_ANSWER_EXCHANGE);
  EXPECT_EQ(exit0, static_cast<DWORD>(AUTOLOADER_OK));
  EXPECT_EQ(result2, AUTOLOADER_RECEIVE_FAILED);
  EXPECT_EQ(answer2, -1);
  EXPECT_EQ(exit1, static_cast<DWORD>(AUTOLOADER_RECEIVE_FAILED));
}

}  // namespace
