// Dialog templates and a recording dialog procedure shared by the window
// layer tests.
#pragma once

#include <string>
#include <vector>

#include "k72/strings.h"
#include "k72/ui.h"
#include "win/windows.h"

namespace uitest {

enum : int {
  kOk = IDOK,
  kCancel = IDCANCEL,
  kLabel = 100,
  kGroup = 101,
  kPush = 102,
  kDisabledPush = 103,
  kCheck = 104,
  kRadioA = 105,
  kRadioB = 106,
  kRadioC = 107,  // starts a second group
  kEdit = 110,
  kNumber = 111,
  kReadOnly = 112,
  kHidden = 113,
  kDropList = 120,
  kEditCombo = 121,
  kList = 122,
  kListView = 130,
  kTrack = 140,
  kSpinEdit = 150,
  kSpin = 151,
  kPlainEdit = 152,
  kPlainSpin = 153,
  kProgress = 160,
  kStringCaption = 1,
  kStringEnglishOnly = 2,
};

// Every message the procedure saw that a dialog acts on, as text:
// "command 102 0", "notify 130 -101", "hscroll 140 4 30", "timer 1".
struct Recorder {
  std::vector<std::string> events;
  LPARAM init_param = 0;
  LRESULT notify_answer = 0;  // given through DWLP_MSGRESULT to WM_NOTIFY
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

INT_PTR CALLBACK recording_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

HWND open_controls_dialog(Recorder& r);

}  // namespace uitest
