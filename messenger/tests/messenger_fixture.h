// The messenger running in the test's own process (its main loop on a
// thread), colour packages in a private root, and a pipe client.
#pragma once

#include <string>
#include <thread>

#include "k72/ui.h"
#include "k72msgr.h"
#include "k72test/temp_root.h"

namespace msgrtest {

inline constexpr char16_t kCaption[] = u"Vorn K-72 PRINT / \"PRN\"FILEOUT OPTION";

// A color.ini whose four ribbon blocks offer the given hue names.
std::string package_text(const std::string& name, const std::vector<std::vector<std::string>>& hues);

// Installs packages into the root: B and C series folders.
void install_package(const k72test::TempRoot& root, char series, const std::string& name,
                     const std::vector<std::vector<std::string>>& hues);

// Sends one message on the messenger pipe and reads the reply (at most 192
// bytes; empty when there was none).
std::string exchange(const std::string& request);

// messenger_main on a thread, until "end".
class RunningMessenger {
 public:
  RunningMessenger();
  ~RunningMessenger();
  void end();
  int exit_code() const { return rc_; }

 private:
  std::thread thread_;
  int rc_ = -1;
};

// The file-out dialog once it is up (NULL after a few seconds without it).
HWND wait_for_dialog();
// The texts of a list.
std::vector<std::u16string> items(HWND dlg, int id);

}  // namespace msgrtest
