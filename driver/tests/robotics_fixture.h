// What the two robotics tests share: the link messages rq30-sim logged, the
// printer they run on (a colour ribbon whose ribbon and film go down by 10
// and 5 with every print, so that each consumables report shows which
// reading it carries, and a transfer long enough to be seen running after
// the driver's 8-second pause), and a rig that starts the stand-in and the
// emulator on a private root.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "k72test/emulator_process.h"
#include "k72test/rq30_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"

namespace robotics_test {

namespace fs = std::filesystem;

// One link message as the stand-in logged it.
struct Link {
  int32_t code, value, count;
  bool operator==(const Link&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Link& l) {
  return os << "{" << l.code << ", " << l.value << ", " << l.count << "}";
}

// The value of codes 5 and 10 for the colour ribbon (code 1).
inline int32_t consumables(int ribbon, int film) { return (1 << 24) + ribbon * 256 + film; }

class RoboticsRig : public ::testing::Test {
 protected:
  // Starts the stand-in with its script (and options such as --refuse); the
  // driver finds it through K72_RQ30_PORT.
  void start_stand_in(const std::string& script, std::vector<std::string> args = {}) {
    std::string error;
    ASSERT_TRUE(rq30.start(root.path() / "rq30", script, std::move(args), &error)) << error;
    setenv("K72_RQ30_PORT", std::to_string(rq30.port()).c_str(), 1);
  }

  // Starts the emulator as the printer with this firmware and faults, then
  // the spooler.
  void start_printer(const std::string& firmware, const std::string& faults = "[]") {
    std::string printer = R"({"firmware": ")" + firmware +
                          R"(", "ribbon": {"type": 1, "kind": 1, "remaining": 100, "per_print": 10},
                          "film": {"kind": 1, "remaining": 90, "per_print": 5}})";
    const char* timings = R"({"print_panel_ms": 2000, "transfer_ms": 20000, "tray_ms": 1000})";
    fs::path scenario = root.write_file(
        "scenario.json", "{\"printer\": " + printer + ", \"timings\": " + timings + ", \"faults\": " + faults + "}");
    std::string error;
    ASSERT_TRUE(emulator.start(socket(), state(), scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
  }

  fs::path socket() const { return root.path() / "emu.sock"; }
  fs::path state() const { return root.path() / "emu-state"; }

  std::vector<Link> links() const {
    std::vector<Link> out;
    for (const auto& m : rq30.messages()) out.push_back({m.code, m.value, m.count});
    return out;
  }

  size_t prints() const {
    EXPECT_TRUE(k72test::EmulatorProcess::wait_for_pictures(state()));
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(state() / "prints", ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  k72test::TempRoot root;
  k72test::Rq30Process rq30;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
};

}  // namespace robotics_test
