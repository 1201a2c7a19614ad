// k72ctl colorini: the parsed record as JSON, and its errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "k72test/programs.h"

namespace {

using CtlResult = k72test::ProgramResult;

// Runs the colorini command of k72ctl as a separate program and judges it by exit status and
// output. The output for a good file is parsed back as JSON and compared field by field; bad
// arguments or input must give a nonzero status and a single line of text.
CtlResult k72ctl(const std::string& args) { return k72test::run("k72ctl", args); }

const std::string kCorpus = K72_CORPUS_DIR;

TEST(K72ctlColorini, PrintsBothRecordVariants) {
  CtlResult dr = k72ctl("colorini " + kCorpus + "/full.ini");
  ASSERT_EQ(dr.status, 0) << dr.out;
  auto j = nlohmann::json::parse(dr.out);
  EXPECT_EQ(j["recordSize"], 2104);
  EXPECT_EQ(j["pkgName"], "20070417B00");
  EXPECT_EQ(j["name"], "20070417B00");
  EXPECT_EQ(j["fileTag"], "TAG0001");
  EXPECT_EQ(j["family"], "B");
  EXPECT_EQ(j["packageCode"], 0x00C0FFEE);
  EXPECT_EQ(j["rovuIdPhoto"], 0x1A);
  ASSERT_EQ(j["rbn"].size(), 4u);
  EXPECT_EQ(j["rbn"][0]["preheatPower"], 250);
  EXPECT_EQ(j["rbn"][0]["icc"][1]["hue"], "Vivid");
  EXPECT_EQ(j["rbn"][0]["icc"][1]["iccFile"], "viv.icc");
  // Entry 2 is a copy of entry 1, so the two must print alike.
  EXPECT_EQ(j["rbn"][2], j["rbn"][1]);
  EXPECT_EQ(j["rbn"][3]["nOfIcc"], 6);

  CtlResult ui = k72ctl("colorini --ui " + kCorpus + "/full.ini");
  ASSERT_EQ(ui.status, 0) << ui.out;
  auto u = nlohmann::json::parse(ui.out);
  EXPECT_EQ(u["recordSize"], 2072);
  // The --ui record is the smaller one and lacks preheatPower, while the base values agree in
  // both.
  EXPECT_FALSE(u["rbn"][0].contains("preheatPower"));
  EXPECT_EQ(u["rbn"][0]["base"], j["rbn"][0]["base"]);
}

TEST(K72ctlColorini, BinaryInputGivesValidJson) {
  CtlResult r = k72ctl("colorini " + kCorpus + "/odd.ini");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NO_THROW(nlohmann::json::parse(r.out));
}

TEST(K72ctlColorini, ErrorsAreOneLine) {
  for (const std::string& args : {std::string("colorini /nonexistent/color.ini"), std::string("colorini"),
                                  std::string("colorini /dev/null"), std::string("colorini a b")}) {
    CtlResult r = k72ctl(args);
    EXPECT_NE(r.status, 0) << args;
    // The first newline must be the last character. Empty output would pass here, since size() - 1
    // wraps round to npos, but the prefix check below catches it.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args << ": " << r.out;
    EXPECT_TRUE(r.out.starts_with("k72ctl colorini: ")) << r.out;
  }
  EXPECT_EQ(k72ctl("colorini --help").status, 0);
}

}  // namespace
