// Scripted input for unattended runs (demos, tests): K72MSGR_INPUT holds
// steps that a thread of the messenger performs on each file-out dialog the
// way a person's input travels (k72::ui's simulated clicks and choices).
// Steps, separated by ',': "ID:N" chooses item N of list ID, "ID=TEXT" the
// item whose text is TEXT, a bare "ID" clicks control ID.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "k72/strings.h"
#include "k72/ui.h"
#include "k72msgr.h"

namespace {

void perform(HWND hDlg, const std::string& script) {
  // The dialog takes input once it is shown.
  for (int i = 0; i < 500 && !k72::ui::view(hDlg).visible; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream steps(script);
  for (std::string step; std::getline(steps, step, ',');) {
    size_t mark = step.find_first_of(":=");
    int id = std::atoi(step.substr(0, mark).c_str());
    HWND control = GetDlgItem(hDlg, id);
    bool ok = false;
    if (!control) {
      ok = false;
    } else if (mark == std::string::npos) {
      ok = k72::ui::click(control);
    } else if (step[mark] == ':') {
      ok = k72::ui::select(control, std::atoi(step.c_str() + mark + 1));
    } else {
      std::u16string want = k72::to_utf16(step.substr(mark + 1));
      auto items = k72::ui::view(control).items;
      for (size_t i = 0; i < items.size() && !ok; ++i)
        if (items[i] == want) ok = k72::ui::select(control, static_cast<int>(i));
    }
    if (!ok) std::fprintf(stderr, "K72MSGR: scripted step \"%s\" not taken\n", step.c_str());
  }
}

}  // namespace

void start_scripted_input(HWND hDlg) {
  const char* script = std::getenv("K72MSGR_INPUT");
  if (!script || !*script) return;
  std::thread(perform, hDlg, std::string(script)).detach();
}
