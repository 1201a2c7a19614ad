// The color.ini parser on texts, for both record variants.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "colorini_test_text.h"

namespace {

template <class Record>
Record parse(const std::string& text) {
  return citest::parse_exact<Record>(text.data(), text.size());
}

// A package with all three blocks; block 0 has preheat values, block 1 has
// none, block 3 has them and more hues than are read.
const std::string kFull =
    "[K72B]\r\n"
    "TAG0001X 20070417B00 1A 0x2b 00C0FFEE 180 ; header\r\n"
    "ON_YOUR_MARK ; photo\n"
    "zedu0.dll\trovu0.dat 7\n"
    "1 2 3 4 5 6 7 8 9 10\n"
    "11 12 13 14 15\n"
    "2\n"
    "Natural nat.icc\n"
    "Vivid viv.icc\n"
    "250 30\n"
    "ON_YOUR_MARK_COLOR\n"
    "zedu1.dll rovu1.dat -8\n"
    "21 22 23 24 25 26 27 28 29 30 ; base\n"
    "31 32 33 34 35\n"
    "1 Standard std1.icc\n"
    "ON_YOUR_MARK\n"
    "zedu3.dll rovu3.dat 9 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55\n"
    "9 h1 f1 h2 f2 h3 f3 h4 f4 h5 f5 h6 f6 h7 f7 h8 f8 h9 f9\n";

TEST(ColoriniParse, ReadsHeaderBlocksAndCopiesColourToMono) {
  auto r = parse<colorini_dr>(kFull);
  EXPECT_STREQ(r.name, "20070417B00");
  EXPECT_EQ(std::u16string(r.pkgName), u"20070417B00");
  EXPECT_EQ(std::string(r.fileTag, 7), "TAG0001");
  EXPECT_EQ(r.fileTag[7], 'B');  // family letter over the tag's eighth byte
  EXPECT_EQ(r.rovuIdPhoto, 0x1A);
  EXPECT_EQ(r.rovuIdOther, 0x2B);
  EXPECT_EQ(r.packageCode, 0x00C0FFEEu);
  EXPECT_EQ(r.mono_gamma, 180);

  const auto& photo = r.rbn[0];
  EXPECT_STREQ(photo.zeduDuv, "zedu0.dll");
  EXPECT_STREQ(photo.rovuFile, "rovu0.dat");
  EXPECT_EQ(photo.low, 7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(photo.base[i], i + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(photo.fill[i], i + 11);
  ASSERT_EQ(photo.nOfIcc, 2);
  EXPECT_STREQ(photo.icc[1].hue, "Vivid");
  EXPECT_STREQ(photo.icc[1].iccFile, "viv.icc");
  EXPECT_EQ(photo.preheatPower, 250);
  EXPECT_EQ(photo.preheatLine, 30);

  // A marker word may go on after its twelve characters; a block without
  // preheat values directly followed by a marker keeps the defaults; a
  // comment after a value leaves the value intact.
  const auto& colour = r.rbn[1];
  EXPECT_STREQ(colour.zeduDuv, "zedu1.dll");
  EXPECT_EQ(colour.low, -8);
  EXPECT_EQ(colour.base[9], 30);
  EXPECT_EQ(colour.fill[0], 31);
  EXPECT_EQ(colour.nOfIcc, 1);
  EXPECT_EQ(colour.preheatPower, 255);
  EXPECT_EQ(colour.preheatLine, 32);
  EXPECT_EQ(std::memcmp(&r.rbn[2], &r.rbn[1], sizeof(r.rbn[1])), 0);

  // Nine hues given: six are read, the rest are not taken for anything.
  const auto& colourP = r.rbn[3];
  EXPECT_STREQ(colourP.zeduDuv, "zedu3.dll");
  EXPECT_EQ(colourP.fill[4], 55);
  EXPECT_EQ(colourP.nOfIcc, 6);
  EXPECT_STREQ(colourP.icc[5].hue, "h6");
  EXPECT_STREQ(colourP.icc[5].iccFile, "f6");
  EXPECT_EQ(colourP.preheatPower, 255);
  EXPECT_EQ(colourP.preheatLine, 32);
}

TEST(ColoriniParse, UserInterfaceRecordHasNoPreheatAndSkipsThoseWords) {
  auto ui = parse<colorini_ui>(kFull);
  auto dr = parse<colorini_dr>(kFull);
  EXPECT_STREQ(ui.name, dr.name);
  for (int r = 0; r < 4; ++r) {
    EXPECT_STREQ(ui.rbn[r].zeduDuv, dr.rbn[r].zeduDuv) << r;
    EXPECT_EQ(ui.rbn[r].nOfIcc, dr.rbn[r].nOfIcc) << r;
    EXPECT_EQ(std::memcmp(ui.rbn[r].base, dr.rbn[r].base, sizeof(ui.rbn[r].base)), 0) << r;
    EXPECT_STREQ(ui.rbn[r].icc[0].hue, dr.rbn[r].icc[0].hue) << r;
  }
}

TEST(ColoriniParse, TwoBlocksLeaveColourPlusPEmpty) {
  std::string two = kFull.substr(0, kFull.rfind("ON_YOUR_MARK\n"));
  auto r = parse<colorini_dr>(two);
  EXPECT_STREQ(r.rbn[1].zeduDuv, "zedu1.dll");
  EXPECT_STREQ(r.rbn[2].zeduDuv, "zedu1.dll");
  EXPECT_STREQ(r.rbn[3].zeduDuv, "");
  EXPECT_EQ(r.rbn[3].nOfIcc, 0);
  EXPECT_EQ(r.rbn[3].base[0], 0);
  EXPECT_EQ(r.rbn[3].preheatPower, 255);
  EXPECT_EQ(r.rbn[3].preheatLine, 32);
}

TEST(ColoriniParse, WordsAndNumbersAtTheEdges) {
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    DWORD packageCode;
    LONG monoGamma;
  };
  const Case cases[] = {
      // A word at the very start is passed over; a leading comment or blank
      // makes the first word the tag.
      {"first word skipped", "SKIP TAG NAME 1 2 3 4", "NAME", 3, 4},
      {"leading comment", "; note\nTAG NAME 1 2 3 4", "NAME", 3, 4},
      {"leading blank", " TAG NAME 1 2 3 4", "NAME", 3, 4},
      {"cut to the field", "x T 0123456789abcdefXYZ 1 2 0x10 -7", "0123456789abcde", 0x10, -7},
      {"huge numbers saturate", "x T N 1 2 FFFFFFFFFFFF 99999999999999", "N", 0xFFFFFFFFu, 2147483647},
      {"not numbers keep zero", "x T N zz zz zz zz", "N", 0, 0},
      {"text ends early", "x T", "", 0, 0},
      {"comment to the end", "x T N ; 1 2 3 4", "N", 0, 0},
  };
  for (const Case& c : cases) {
    auto r = parse<colorini_dr>(c.text);
    EXPECT_STREQ(r.name, c.name) << c.what;
    EXPECT_EQ(r.packageCode, c.packageCode) << c.what;
    EXPECT_EQ(r.mono_gamma, c.monoGamma) << c.what;
    EXPECT_EQ(r.fileTag[7], 'B') << c.what;
    EXPECT_EQ(r.pkgName[15], 0) << c.what;
  }
}

TEST(ColoriniParse, LongFieldWordsAreCutAndTerminated) {
  std::string longWord(200, 'w');
  std::string text = "x " + longWord + " " + longWord + " 1 2 3 4 ON_YOUR_MARK " + longWord + " " + longWord +
                     " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 " + longWord + " " + longWord;
  auto r = parse<colorini_dr>(text);
  EXPECT_EQ(std::string(r.fileTag, 7), std::string(7, 'w'));
  EXPECT_EQ(std::strlen(r.name), 15u);
  EXPECT_EQ(std::strlen(r.rbn[0].zeduDuv), 15u);
  EXPECT_EQ(std::strlen(r.rbn[0].rovuFile), 31u);
  EXPECT_EQ(std::strlen(r.rbn[0].icc[0].hue), 15u);
  EXPECT_EQ(std::strlen(r.rbn[0].icc[0].iccFile), 47u);
}

TEST(ColoriniParse, NegativeHueCountReadsNoHues) {
  auto r = parse<colorini_dr>("x T N 1 2 3 4 ON_YOUR_MARK z r 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -3 hue file");
  EXPECT_EQ(r.rbn[0].nOfIcc, 0);
  EXPECT_STREQ(r.rbn[0].icc[0].hue, "");
}

// Every prefix of a valid file (a file cut anywhere) and random bytes parse
// within their bounds; the fields read so far keep their values.
TEST(ColoriniParse, TruncatedAndBinaryTextsStayInBounds) {
  for (size_t n = 0; n <= kFull.size(); ++n) {
    auto r = parse<colorini_dr>(kFull.substr(0, n));
    auto u = parse<colorini_ui>(kFull.substr(0, n));
    ASSERT_EQ(r.fileTag[7], 'B');
    ASSERT_LE(r.rbn[3].nOfIcc, 6);
    ASSERT_EQ(u.rbn[2].nOfIcc, u.rbn[1].nOfIcc);
  }
  auto cut = parse<colorini_dr>(kFull.substr(0, kFull.find("Vivid")));
  EXPECT_EQ(cut.rbn[0].nOfIcc, 2);
  EXPECT_STREQ(cut.rbn[0].icc[0].hue, "Natural");
  EXPECT_STREQ(cut.rbn[0].icc[1].hue, "");
  EXPECT_EQ(cut.rbn[0].preheatPower, 255);

  std::mt19937 random(72);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(random() % 600, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 4 ? random() % 256 : " ;\n0"[random() % 4]);
    if (i % 3 == 0) bytes = "x T N 1 2 3 4 ON_YOUR_MARK " + bytes;
    auto r = parse<colorini_dr>(bytes);
    ASSERT_GE(r.rbn[0].nOfIcc, 0);
    ASSERT_LE(r.rbn[0].nOfIcc, 6);
  }
}

}  // namespace
