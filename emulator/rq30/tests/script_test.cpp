// The stand-in's script language and answer bytes.
#include <gtest/gtest.h>

#include <array>

#include "script.h"
#include "wire.h"

namespace {

// error_part is a fragment of the expected message, so the rest of the wording may change.
struct BadScript {
  const char* text;
  const char* error_part;
};

TEST(Rq30Script, RefusesBadLinesNamingThem) {
  // Each text breaks one rule of the language. In the second, the comment line still counts
  // towards the line number. 525000 exceeds kMaxAnswerBytes, and 0x100000000 is 2^32, one past the
  // largest 32-bit value.
  const BadScript cases[] = {
      {"5", "line 1: a rule is"},
      {"# ok\nx answer 2", "line 2: bad message code 'x'"},
      {"5 jump", "unknown action 'jump'"},
      {"5 answer two", "bad answer code 'two'"},
      {"5 answer 2 bytes=525000", "bad value in 'bytes=525000'"},
      {"5 answer 2 value=0x100000000", "bad value"},
      {"5 answer 2 delay=-1", "bad value"},
      {"5 answer 2 times=0", "bad value"},
      {"5 close bytes=4", "option 'bytes' needs an answer"},
      {"5 answer 2 speed=3", "unknown option 'speed'"},
      {"5 answer 2 4", "option '4' is not NAME=VALUE"},
      {"5 refuse soon", "bad refusal time 'soon'"},
  };
  for (const auto& c : cases) {
    rq30::Script script;
    std::string error;
    EXPECT_FALSE(script.parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " gave: " << error;
    // A failed parse must leave no rules that take could serve.
    EXPECT_TRUE(script.rules().empty());
  }
}

TEST(Rq30Script, FirstLiveRuleInFileOrderWins) {
  rq30::Script script;
  std::string error;
  ASSERT_TRUE(script.parse("6 answer 7 times=2   # eject twice\n"
                           "6 answer 2\n"
                           "16 answer 0x11 bytes=4 delay=250\n"
                           "-1 answer 0xFFFFFFFF\n"
                           "* silent\n",
                           &error))
      << error;
  // The rule with times=2 answers twice, then the next rule for 6 takes over and, having no count,
  // stays.
  EXPECT_EQ(script.take(6).answer_code, 7);
  EXPECT_EQ(script.take(6).answer_code, 7);
  EXPECT_EQ(script.take(6).answer_code, 2);
  EXPECT_EQ(script.take(6).answer_code, 2);
  rq30::Rule end = script.take(16);
  EXPECT_EQ(end.answer_code, 17);
  EXPECT_EQ(end.bytes, 4u);
  EXPECT_EQ(end.delay_ms, 250u);
  // 0xFFFFFFFF and -1 are the same 32 bits, so the hex form comes back as -1.
  EXPECT_EQ(script.take(-1).answer_code, -1);
  // No rule names 5, so the star rule catches it.
  EXPECT_EQ(script.take(5).action, rq30::Action::silent);

  rq30::Script empty;
  ASSERT_TRUE(empty.parse("", &error));
  rq30::Rule echo = empty.take(12);
  // An empty script is valid; take then gives an answer rule without a code, which means echo.
  EXPECT_EQ(echo.action, rq30::Action::answer);
  EXPECT_FALSE(echo.answer_code);
}

// Builds the bytes by hand, without the code under test. A name of 256 units fills the field and
// leaves no NUL.
std::array<uint8_t, rq30::kMessageSize> message(int32_t value, int32_t code, int32_t count, std::u16string name) {
  std::array<uint8_t, rq30::kMessageSize> m{};
  auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  put(0, value);
  put(4, code);
  put(8, count);
  for (size_t i = 0; i < name.size() && i < 256; ++i) {
    m[12 + 2 * i] = static_cast<uint8_t>(name[i]);
    m[13 + 2 * i] = static_cast<uint8_t>(name[i] >> 8);
  }
  return m;
}

TEST(Rq30Wire, DecodesFieldsAndLogsOneLine) {
  // Quotes, a newline, a three-byte character and a surrogate pair cover the escaping and both
  // UTF-16 paths. 0x01646400 is the 23356416 of the log line.
  auto m = rq30::decode(message(0x01646400, 5, 3, u"K-72 \"A\"\n\u30D7\U0001F600"));
  EXPECT_EQ(m.value, 0x01646400);
  EXPECT_EQ(m.code, 5);
  EXPECT_EQ(m.count, 3);
  rq30::Rule rule;
  rule.answer_code = 0;
  EXPECT_EQ(rq30::log_line(m, rule),
            "code=5 value=23356416 count=3 printer=\"K-72 \\\"A\\\"\\x0A\u30D7\U0001F600\" answer=0");

  // A name filling the whole field without a NUL, and a lone surrogate.
  std::u16string full(256, u'N');
  // A high surrogate in the last unit has no successor, so decode must not look past the field.
  full[255] = 0xD800;
  auto f = rq30::decode(message(0, 1, 1, full));
  EXPECT_EQ(f.printer, std::string(255, 'N') + "\xEF\xBF\xBD");
}

TEST(Rq30Wire, AnswerTakesRuleFieldsAndLength) {
  auto in = message(7, 12, 2, u"Q");
  rq30::Rule rule;
  rule.answer_code = 14;
  rule.count = -5;
  auto full = rq30::build_answer(in, rule);
  ASSERT_EQ(full.size(), 524u);
  EXPECT_EQ(full[0], 7);   // value as received
  EXPECT_EQ(full[4], 14);  // answer code
  // -5 is 0xFFFFFFFB, stored lowest byte first.
  EXPECT_EQ(full[8], 0xFB);
  EXPECT_EQ(full[11], 0xFF);
  EXPECT_EQ(full[12], 'Q');

  rule.bytes = 6;
  EXPECT_EQ(rq30::build_answer(in, rule), std::vector<uint8_t>({7, 0, 0, 0, 14, 0}));
  // Longer than the message: bytes 524 to 599 are zero padding.
  rule.bytes = 600;
  auto longer = rq30::build_answer(in, rule);
  ASSERT_EQ(longer.size(), 600u);
  EXPECT_EQ(longer[523], 0);
  EXPECT_EQ(longer[599], 0);
}

}  // namespace
