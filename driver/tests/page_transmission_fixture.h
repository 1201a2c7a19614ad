// The fixture of the end-to-end page tests: a private root with the sample
// colour package, a spooler, a queue on a USB port served by the printer
// emulator, and a scripted user in the console session. The emulator's
// command log shows the byte stream the printer received; the session
// agent's log shows the messages and their buttons; the driver's operation
// log shows how each page ended.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/scripted_session.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "test_images.h"
#include "win/windows.h"

namespace page_e2e {

namespace fs = std::filesystem;

inline const char* kQueue = "Vorn K-72B(1xx)";

using k72test::ProgramResult;
using k72test::quoted;
using k72test::run;

// One line of the emulator's command log: the text and its parameter count.
struct Logged {
  std::string text;
  long params = 0;
  bool refused = false;
};

class PageTransmission : public ::testing::Test {
 protected:
  // Starts everything for a printer described by the scenario's "printer"
  // object and a user who answers with these buttons.
  void start(const std::string& printer, std::vector<std::string> answers = {}, const std::string& faults = "[]",
             const std::string& user = R"({"disc_on_load": true})") {
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    ProgramResult pack = run("k72ctl", "colorpack install");
    ASSERT_EQ(pack.status, 0) << pack.out;
    ASSERT_NO_FATAL_FAILURE(start_emulator(scenario(printer, faults, user)));
    std::string error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ProgramResult port = run("k72ctl", "port add USB001 --socket " + quoted(socket()));
    ASSERT_EQ(port.status, 0) << port.out;
    ProgramResult queue = run("k72ctl", std::string("printer add '") + kQueue + "' --port USB001 --monitor vorn_dralo_mn");
    ASSERT_EQ(queue.status, 0) << queue.out;
    session.emplace(root.path(), 1, std::move(answers));
    ASSERT_TRUE(session->start(&error)) << error;
    auto px = k72print_test::pattern_bgr(64, 64, 3);
    ASSERT_TRUE(k72print_test::write_png(image(), 64, 64, px));
  }

  // A scenario file's text; `memo` is its "memo" list.
  static std::string scenario(const std::string& printer, const std::string& faults = "[]",
                              const std::string& user = R"({"disc_on_load": true})", const std::string& memo = "[]") {
    return "{\"printer\": " + printer + ", \"user\": " + user + ", \"memo\": " + memo + ", \"faults\": " + faults + "}";
  }
  // Starts the emulator, or ends it and starts it again on the same socket,
  // with this scenario and state folder (below the root).
  void start_emulator(const std::string& scenario_text, const std::string& state_name = "emu-state") {
    emulator.reset();
    state_dir = root.path() / state_name;
    log_mark = 0;
    fs::path file = root.write_file("scenario.json", scenario_text);
    std::string error;
    emulator.emplace();
    ASSERT_TRUE(emulator->start(socket(), state(), file, &error)) << error;
  }

  fs::path socket() const { return root.path() / "emu.sock"; }
  fs::path state() const { return state_dir; }
  fs::path image() const { return root.path() / "label.png"; }
  ProgramResult print(const std::string& args) {
    return run("k72print", std::string("--printer '") + kQueue + "' " + args + " " + quoted(image()));
  }
  void set_data(const std::string& name, DWORD value) {
    ProgramResult r = run("k72ctl", std::string("printer data '") + kQueue + "' " + name + " dword " + std::to_string(value));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string get_data(const std::string& name) {
    return run("k72ctl", std::string("printer data '") + kQueue + "' " + name).out;
  }

  // The commands the printer received since the last mark_log(), without
  // the status reads.
  std::vector<Logged> commands(bool with_status = false) {
    std::vector<Logged> out;
    std::ifstream in(state() / "commands.log");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) {
      if (n++ < log_mark) continue;
      Logged l;
      l.text = line.substr(0, line.find(' '));
      if (line.size() > 8) l.params = std::strtol(line.c_str() + 8, nullptr, 10);
      l.refused = line.find("error") != std::string::npos;
      if (with_status || l.text != "R000000") out.push_back(l);
    }
    return out;
  }
  // Later commands() calls see only what the printer receives from now on.
  void mark_log() {
    log_mark = 0;
    std::ifstream in(state() / "commands.log");
    for (std::string line; std::getline(in, line);) ++log_mark;
  }
  static std::vector<std::string> texts(const std::vector<Logged>& log) {
    std::vector<std::string> t;
    for (const auto& l : log) t.push_back(l.text);
    return t;
  }
  static size_t count(const std::vector<Logged>& log, const std::string& text) {
    size_t n = 0;
    for (const auto& l : log) n += l.text == text;
    return n;
  }
  static std::vector<std::string> setdata_of(const std::vector<Logged>& log) {
    std::vector<std::string> t;
    for (const auto& l : log)
      if ((l.text[0] == 'C' && l.text != "C160000" && l.text != "C360000") || l.text.rfind("S00", 0) == 0 ||
          l.text.rfind("S02", 0) == 0 || l.text.rfind("S10", 0) == 0)
        t.push_back(l.text);
    return t;
  }
  size_t prints() const {
    EXPECT_TRUE(k72test::EmulatorProcess::wait_for_pictures(state()));
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(state() / "prints", ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  // The driver's log folder (created, so switch files can go there).
  fs::path log_dir() {
    std::string dir = run("k72ctl", "path 'C:\\ProgramData\\Vorn\\K-72'").out;
    while (!dir.empty() && dir.back() == '\n') dir.pop_back();
    fs::create_directories(dir);
    return dir;
  }
  // The result codes the driver's pages ended with, from its operation logs
  // (UTF-16LE text), in the order they stand there.
  std::vector<long> page_results() {
    std::vector<long> results;
    const std::string tag = "SendPageTrailer: result ";
    const std::string text = operation_log();
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
      results.push_back(std::strtol(text.c_str() + at + tag.size(), nullptr, 10));
    return results;
  }
  // The ASCII of the driver's operation logs (UTF-16LE text), one after another.
  std::string operation_log() {
    std::string text;
    for (const auto& entry : fs::directory_iterator(log_dir())) {
      if (entry.path().extension() != ".txt") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      for (size_t k = 0; k < bytes.size(); k += 2) text.push_back(bytes[k]);
    }
    return text;
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  std::optional<k72test::EmulatorProcess> emulator;
  std::optional<k72test::ScriptedSession> session;
  fs::path state_dir;
  size_t log_mark = 0;
};

}  // namespace page_e2e
