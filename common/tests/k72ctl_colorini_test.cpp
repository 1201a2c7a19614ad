// k72ctl colorini: the parsed record as JSON, and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct CtlResult {
  int status;
  std::string out;
};

CtlResult k72ctl(const std::string& args) {
  const char* build = std::getenv("K72_BUILD_DIR");
  std::string command = std::string(build ? build : ".") + "/bin/k72ctl " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  CtlResult run{-1, {}};
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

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
  EXPECT_EQ(j["rbn"][2], j["rbn"][1]);
  EXPECT_EQ(j["rbn"][3]["nOfIcc"], 6);

  CtlResult ui = k72ctl("colorini --ui " + kCorpus + "/full.ini");
  ASSERT_EQ(ui.status, 0) << ui.out;
  auto u = nlohmann::json::parse(ui.out);
  EXPECT_EQ(u["recordSize"], 2072);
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
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args << ": " << r.out;
    EXPECT_TRUE(r.out.starts_with("k72ctl colorini: ")) << r.out;
  }
  EXPECT_EQ(k72ctl("colorini --help").status, 0);
}

}  // namespace
