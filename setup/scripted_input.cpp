// Scripted input for unattended runs (the demonstration): K72_SETUP_INPUT
// holds steps that a thread performs on the setup dialog the way a person's
// input travels. Steps, separated by ',': "check:N" ticks row N of the list,
// "wait" waits until the work is done (Cancel reads "Close"), a bare "ID"
// clicks control ID.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "k72/ui.h"
#include "k72_setup.h"

namespace {

constexpr int kWaitSteps = 6000;  // of 10 ms: one minute for the work

void perform(HWND dlg, const std::string& script) {
  for (int i = 0; i < 500 && !k72::ui::view(dlg).visible; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream steps(script);
  for (std::string step; std::getline(steps, step, ',');) {
    bool ok = false;
    if (step.rfind("check:", 0) == 0) {
      ok = k72::ui::set_check(GetDlgItem(dlg, IDC_LIST), std::atoi(step.c_str() + 6), true);
    } else if (step == "wait") {
      std::u16string close = load_string(IDS_CLOSE);
      for (int i = 0; i < kWaitSteps && !ok; ++i) {
        ok = k72::ui::text(GetDlgItem(dlg, IDCANCEL)) == close && k72::ui::enabled(GetDlgItem(dlg, IDCANCEL));
        if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      ok = k72::ui::click(GetDlgItem(dlg, std::atoi(step.c_str())));
    }
    if (!ok) std::fprintf(stderr, "k72_uninstall: scripted step \"%s\" not taken\n", step.c_str());
  }
}

}  // namespace

void start_scripted_input(HWND dlg) {
  const char* script = std::getenv("K72_SETUP_INPUT");
  if (!script || !*script) return;
  std::thread(perform, dlg, std::string(script)).detach();
}
