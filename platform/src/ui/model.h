// The headless window model: every window and control with its state, the
// per-thread message queues, and the helpers the calls share. A window's
// state is touched only on the thread that created it; calls from other
// threads run there through a sent message (on_owner).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "k72/ui.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/winuser.h"

namespace k72::ui::detail {

// Private messages of the layer, in the range the system keeps for itself.
inline constexpr UINT kCallMessage = 0x03F0;   // lParam: std::function<void()>*
inline constexpr UINT kInputMessage = 0x03F1;  // lParam: key of a queued Input

struct Item {
  std::u16string text;
  LPARAM data = 0;
};

struct LvColumn {
  std::u16string text;
  int width = 0;
  int fmt = 0;
};

struct LvRow {
  std::vector<std::u16string> cells;
  LPARAM param = 0;
  UINT state = 0;
};

struct Sheet;
struct Window;
// Frame behaviour of windows the layer builds itself (property sheets,
// message boxes): called before any dialog procedure; sets handled.
using FrameProc = std::function<LRESULT(Window&, UINT, WPARAM, LPARAM, bool& handled)>;

struct Window {
  HWND hwnd = nullptr;
  Kind kind = Kind::Static;
  DWORD thread = 0;
  HWND parent = nullptr;  // dialog of a control, sheet of a page
  HWND owner = nullptr;   // top-level owner of a top-level window
  HINSTANCE module = nullptr;
  int id = 0;
  std::u16string text;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units within the parent
  // Read by any thread (finding windows), written by the owner.
  std::atomic<bool> enabled{true};
  std::atomic<bool> visible{false};
  LONG_PTR userdata = 0;
  std::vector<HWND> children;
  bool dirty = true;
  std::atomic<bool> destroying{false};

  // Dialogs.
  DLGPROC dlgproc = nullptr;
  FrameProc frame;
  LONG_PTR msg_result = 0;
  LONG_PTR dlg_user = 0;
  std::u16string font;
  WORD point = 8;
  // The caption of a dialog as other threads may read it (find_window).
  std::u16string caption() const {
    std::lock_guard lock(caption_mutex);
    return caption_copy;
  }
  void set_caption(std::u16string c) {
    std::lock_guard lock(caption_mutex);
    caption_copy = std::move(c);
  }
  mutable std::mutex caption_mutex;
  std::u16string caption_copy;
  LANGID lang = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR end_result = 0;
  std::shared_ptr<Sheet> sheet;
  // Entries the program added to the window menu: text and command id
  // (a separator has an empty text and id 0).
  std::vector<Item> sysmenu;

  // Controls.
  int check = 0;
  std::vector<Item> items;
  int sel = -1;
  int lo = 0, hi = 100, pos = 0;
  int step = 10, page = 10, line = 1, base = 10;
  HWND buddy = nullptr;
  int sel_start = 0, sel_end = 0;
  int limit = 0;
  bool dropped = false;
  std::vector<LvColumn> columns;
  std::vector<LvRow> rows;
  DWORD lv_ex = 0;
};

using WindowPtr = std::shared_ptr<Window>;

// ---- the window table (windows.cpp) ----
WindowPtr find(HWND hwnd);
WindowPtr create_window(Kind kind, HWND parent);
void forget_window(HWND hwnd);
std::vector<WindowPtr> windows_of_thread(DWORD thread);
std::vector<WindowPtr> all_windows();
HWND top_level_of(HWND hwnd);
bool is_descendant(HWND hwnd, HWND ancestor);

// ---- messages (windows.cpp) ----
LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT dispatch(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp);
// Runs f with the window on its own thread; false when the window is gone.
bool on_owner(HWND hwnd, const std::function<void(Window&)>& f);
bool get_message(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool wait);
// Runs input the display backend queued (simulate.cpp).
void run_input(HWND hwnd, LPARAM key);
void post_to(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void kill_timers_of(HWND hwnd);
// Runs the dialog's own loop until EndDialog or its destruction.
INT_PTR run_modal(HWND dialog);

// ---- window procedures ----
LRESULT control_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp);      // controls.cpp
LRESULT listview_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp);     // listview.cpp
LRESULT dialog_proc(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp);  // dialogs.cpp
LRESULT common_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp);       // controls.cpp
void destroy(HWND hwnd);                                              // dialogs.cpp

// Notifications to a control's parent.
LRESULT notify_command(const Window& ctl, WORD code);
LRESULT notify(const Window& ctl, NMHDR& hdr, UINT code);

// Text changes that come from the user or the program, with the
// notifications they cause.
void set_text(Window& w, std::u16string text);
int find_item(const Window& w, std::u16string_view text, int start, bool exact);
bool usable(const Window& w);  // enabled and visible, and so are its parents
void check_radio_in_group(Window& button);
void updown_set_pos(Window& ud, int pos);
void listview_set_state(Window& lv, int row, UINT state, UINT mask);

// ---- dialogs from templates (dialogs.cpp) ----
const DialogTemplate* find_template(HINSTANCE module, LPCWSTR name);
// child: a page inside its parent (WS_CHILD) rather than a top-level dialog.
WindowPtr create_dialog(HINSTANCE module, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                        bool child, bool modal, FrameProc frame = {});
void end_dialog(Window& w, INT_PTR result);

// ---- resources (resources.cpp) ----
const DialogTemplate* lookup_template(HINSTANCE module, LPCWSTR name, LANGID lang);
const char16_t* lookup_string(HINSTANCE module, UINT id, LANGID lang);
LANGID ui_language();
bool japanese();
// A text given either as a string or as MAKEINTRESOURCE of a string id.
std::u16string resource_text(HINSTANCE module, LPCWSTR text);

// ---- display backend (backend.cpp) ----
void sync_backend();
void backend_destroyed(HWND hwnd);
bool backend_interactive();

}  // namespace k72::ui::detail
