// Debian's IPP Everywhere tests (cups-ipp-utils) against the printer
// application in front of the emulator: every test passes except two that
// PAPPL 1.3.1 itself fails: the attribute test that asks for
// overrides-supported (PAPPL does not implement overrides) and "Print-Job
// with job-hold-until": PAPPL 1.3.1 writes job-state-reasons only from the
// reasons up to warnings-detected, and a job held by job-hold-until has
// just job-hold-until-specified, so its answer has no job-state-reasons
// (no application callback sees that answer before it goes). Every print
// the tests' jobs made reached the emulator.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "test_images.h"

namespace fs = std::filesystem;
using namespace k72apptest;

namespace {

const fs::path kTests = "/usr/share/cups/ipptool";

// The test files next to the documents they name. Documents the tests
// print are made here; those of tests that are skipped on this printer
// (PostScript, raster samples at resolutions it does not offer) are empty.
bool prepare(const fs::path& dir, std::string* error) {
  for (const char* t : {"ipp-everywhere.test", "ipp-2.0.test", "ipp-1.1.test"}) {
    std::error_code ec;
    fs::copy_file(kTests / t, dir / t, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      *error = std::string(t) + ": " + ec.message();
      return false;
    }
  }
  if (!write_pdf(dir / "document-a4.pdf", 1, 120) || !write_pdf(dir / "document-letter.pdf", 1, 120) ||
      !write_pdf(dir / "sample.pdf", 2, 120) ||
      !k72print_test::write_jpeg(dir / "color.jpg", 160, 120, k72print_test::pattern_bgr(160, 120)) ||
      !k72print_test::write_jpeg(dir / "gray.jpg", 120, 160, std::vector<uint8_t>(120 * 160 * 3, 128))) {
    *error = "cannot write the sample documents";
    return false;
  }
  const std::regex file_line(R"(^\s*FILE\s+([^\s$]\S*))");
  for (const char* t : {"ipp-everywhere.test", "ipp-2.0.test", "ipp-1.1.test"}) {
    std::ifstream in(dir / t);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, file_line)) continue;
      const fs::path f = dir / m[1].str();
      if (fs::exists(f)) continue;
      fs::create_directories(f.parent_path());
      std::ofstream(f).flush();
    }
  }
  return true;
}

TEST(IppEverywhere, DebiansTestsPassAndEveryPrintReachesThePrinter) {
  if (!fs::exists(kTests / "ipp-everywhere.test") || std::system("command -v ipptool >/dev/null") != 0)
    GTEST_SKIP() << "ipptool (cups-ipp-utils) is not installed";
  PrinterRoot root;
  std::string error;
  ASSERT_TRUE(root.start(&error)) << error;
  AppProcess app(root.path());
  ASSERT_TRUE(app.start(&error)) << error;
  ASSERT_EQ(app.run("autoadd").status, 0);
  // The printer's answers (supplies) are known before the tests ask.
  std::optional<PrinterState> state;
  for (int i = 0; i < 200 && (!state || state->marker_levels.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    state = printer_state(app.port(), PrinterRoot::kQueue);
  }
  ASSERT_TRUE(state && !state->marker_levels.empty());
  const fs::path dir = root.path() / "ipptool";
  fs::create_directories(dir);
  ASSERT_TRUE(prepare(dir, &error)) << error;

  const std::string cmd = "cd '" + dir.string() + "' && ipptool -I -t -tf sample.pdf " +
                          app.printer_uri(PrinterRoot::kQueue) + " ipp-everywhere.test 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  // Each failing test with the expectations it missed.
  std::istringstream lines(out);
  std::set<std::string> missed;
  int passed = 0, failed = 0;
  bool in_failure = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[PASS]") != std::string::npos) ++passed, in_failure = false;
    if (line.find("[FAIL]") != std::string::npos) ++failed, in_failure = true;
    const auto e = line.find("EXPECTED: ");
    if (in_failure && e != std::string::npos) missed.insert(line.substr(e + 10));
    if (line.find("cannot be read") != std::string::npos) ADD_FAILURE() << line;
  }
  EXPECT_GT(passed, 25) << out;
  EXPECT_EQ(failed, 2) << out;
  EXPECT_EQ(missed, (std::set<std::string>{"overrides-supported", "job-state-reasons"})) << out;

  // Every print the tests' completed jobs made came out of the emulator; a
  // job the tests cancelled may have made its print before the cancel
  // came. The held job stays held.
  int printed = 0, cancelled = 0;
  for (int i = 0; i < 600; ++i) {
    auto jobs = all_jobs(app.port(), PrinterRoot::kQueue);
    bool active = !jobs || jobs->empty();
    printed = cancelled = 0;
    for (const JobState& j : jobs.value_or(std::vector<JobState>{})) {
      if (j.state < IPP_JSTATE_CANCELED && j.state != IPP_JSTATE_HELD) active = true;
      if (j.state == IPP_JSTATE_COMPLETED) printed += j.impressions_completed * std::max(j.copies, 1);
      if (j.state == IPP_JSTATE_CANCELED) ++cancelled;
    }
    if (!active) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(printed, 0);
  EXPECT_GE(root.print_count(), static_cast<size_t>(printed));
  EXPECT_LE(root.print_count(), static_cast<size_t>(printed + cancelled));
  EXPECT_TRUE(app.running());
}

}  // namespace
