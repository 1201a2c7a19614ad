// A private root with the spooler, a copy of the built medium, and the setup
// dialog run on a thread of the test's own process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "k72/paths.h"
#include "k72/ui.h"
#include "k72_setup.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"

namespace setuptest {

namespace fs = std::filesystem;

inline const char16_t* kCaption = u"K-72 Label Printer";

struct SetupFixture : ::testing::Test {
  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  fs::path medium, old_cwd;
  std::future<int> running;
  HWND dlg = nullptr;

  void SetUp() override;
  void TearDown() override;
  fs::path host(std::u16string_view w) const { return *k72::to_host_path(w); }
  // Starts the program as the medium's k72_setup.exe, or the installed
  // copy with args (e.g. "/d"), and waits for its dialog.
  HWND open(const std::vector<std::u16string>& args = {},
            const std::u16string& own = u"C:\\medium\\Drivers\\k72_setup.exe");
  // Clicks the action button and waits until the work is done (Cancel
  // reads "Close") or a message box was shown.
  void act();
  // Clicks Cancel and waits, within a bound, for the program to end; a
  // dialog that stays fails the test and is ended with EndDialog.
  void close_dialog();
  HWND item(int id) const { return GetDlgItem(dlg, id); }
  std::u16string text(int id) const { return k72::ui::text(item(id)); }
  // The texts of the message boxes shown since the last call.
  std::vector<std::u16string> boxes();
  // Plugs in an emulated K-72B on a socket; returns k72ctl's output.
  std::string plug_in(const fs::path& socket);
};

}  // namespace setuptest
