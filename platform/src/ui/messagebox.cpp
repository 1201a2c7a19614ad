// Message boxes: a dialog the layer builds (icon, text, buttons in the UI
// language). Scripted answers and the hook answer first; on a display a
// person answers; otherwise the default button does, and it is logged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "k72/strings.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui {
namespace {

// Answers message boxes from a chain of sources and records each outcome. MessageBoxW takes a
// queued answer first, then asks the hook, then shows a dialog if the backend is interactive, and
// at last uses the default button; an answer counts only if the box has that button. The queue,
// hook and log live in one State shared by all threads and guarded by its mutex. The mutex is held
// only for short reads and writes, not while the hook or the dialog runs, since both may come back
// into this code.
struct State {
  std::mutex m;
  std::deque<int> answers;
  std::string env_seen;  // the K72_MSGBOX_ANSWERS value last queued
  std::function<int(const MessageBoxRecord&)> hook;
  std::vector<MessageBoxRecord> log;
};

State& state() {
  // Never deleted, so a box raised while static objects are being destroyed at exit still finds
  // its state.
  static State* s = new State;
  return *s;
}

// Takes a button name in either case or a number; 0 means no answer. "idyes" gives IDYES, "6"
// gives 6, and "abc" or "-3" gives 0.
int parse_answer(std::string_view v) {
  static const std::pair<std::string_view, int> names[] = {
      {"IDOK", IDOK},         {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},       {"IDRETRY", IDRETRY},
      {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},       {"IDNO", IDNO},             {"IDTRYAGAIN", IDTRYAGAIN},
      {"IDCONTINUE", IDCONTINUE}, {"OK", IDOK},       {"CANCEL", IDCANCEL},       {"YES", IDYES},
      {"NO", IDNO},           {"RETRY", IDRETRY},     {"ABORT", IDABORT},         {"IGNORE", IDIGNORE}};
  for (auto& [n, id] : names)
    if (k72::equal_nocase(v, n)) return id;
  // atoi needs a terminated string, which a string_view does not promise, hence the copy.
  int id = std::atoi(std::string(v).c_str());
  return id > 0 ? id : 0;
}

// Called with the state locked.
void read_environment(State& s) {
  const char* env = std::getenv("K72_MSGBOX_ANSWERS");
  // Each value of the variable is queued once. Without this test every box would queue the same
  // answers again; a changed value is added behind what is still waiting.
  if (!env || s.env_seen == env) return;
  s.env_seen = env;
  std::string_view rest(env);
  // Splits at commas and trims blanks: "yes, 2" queues IDYES and then 2. Empty pieces are passed
  // over silently, unknown words are reported and skipped.
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view one = rest.substr(0, comma);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (int id = parse_answer(one)) s.answers.push_back(id);
    else if (!one.empty()) std::fprintf(stderr, "k72 ui: K72_MSGBOX_ANSWERS: \"%.*s\" is no answer\n", int(one.size()), one.data());
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
}

struct Button {
  int id;
  const char16_t* en;
  const char16_t* ja;
};

// The order matters twice: it is the order on screen from left to right, and the index that
// default_answer uses.
std::vector<Button> buttons_of(UINT type) {
  const Button ok{IDOK, u"OK", u"OK"}, cancel{IDCANCEL, u"Cancel", u"キャンセル"},
      yes{IDYES, u"&Yes", u"はい(&Y)"}, no{IDNO, u"&No", u"いいえ(&N)"}, retry{IDRETRY, u"&Retry", u"再試行(&R)"},
      abort_{IDABORT, u"&Abort", u"中止(&A)"}, ignore{IDIGNORE, u"&Ignore", u"無視(&I)"},
      again{IDTRYAGAIN, u"&Try Again", u"再実行(&T)"}, cont{IDCONTINUE, u"&Continue", u"続行(&C)"};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
      return {abort_, retry, ignore};
    case MB_YESNOCANCEL:
      return {yes, no, cancel};
    case MB_YESNO:
      return {yes, no};
    case MB_RETRYCANCEL:
      return {retry, cancel};
    case MB_CANCELTRYCONTINUE:
      return {cancel, again, cont};
    default:
      return {ok};
  }
}

int default_answer(UINT type) {
  std::vector<Button> b = buttons_of(type);
  // The default button number sits in bits 8 to 11: MB_YESNO with MB_DEFBUTTON2 (0x100) gives
  // index 1, so No. MB_DEFBUTTON3 gives index 2, which a box of two buttons lacks, so the first
  // one is taken.
  size_t i = (type & MB_DEFMASK) >> 8;
  return b[i < b.size() ? i : 0].id;
}

// Closing the box (title bar, Escape) answers Cancel where there is one;
// a box with OK alone answers OK; others cannot be closed that way.
int close_answer(UINT type) {
  std::vector<Button> b = buttons_of(type);
  if (b.size() == 1) return b[0].id;
  for (const Button& x : b)
    if (x.id == IDCANCEL) return IDCANCEL;
  return 0;
}

// The common test for scripted answers, hook answers and dialog commands, so that a caller is not
// handed a button its box never offered.
bool is_button(UINT type, int id) {
  std::vector<Button> b = buttons_of(type);
  return std::any_of(b.begin(), b.end(), [&](const Button& x) { return x.id == id; });
}

const char16_t* icon_name(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return u"error";
    case MB_ICONQUESTION:
      return u"question";
    case MB_ICONEXCLAMATION:
      return u"warning";
    case MB_ICONASTERISK:
      return u"information";
  }
  // Null means no icon, and show_box then lets the text start at the left margin.
  return nullptr;
}

// The text's size in dialog units: four units a character cell (two cells
// for a wide character), eight a line; long lines wrap at 60 cells.
void measure(std::u16string_view text, short& cx, short& cy) {
  int widest = 0, lines = 0, cells = 0;
  auto end_line = [&] {
    // Rounds up, with at least one line: 60 cells take one line, 61 take two, and an empty line
    // still takes one.
    int wrapped = std::max(1, (cells + 59) / 60);
    widest = std::max(widest, std::min(cells, 60));
    lines += wrapped;
    cells = 0;
  };
  for (char16_t ch : text) {
    if (ch == u'\n') {
      end_line();
      continue;
    }
    if (ch == u'\r') continue;
    cells += ch >= 0x1100 ? 2 : 1;
  }
  // The last line has no line feed behind it and is counted here; an empty text thus has one line.
  end_line();
  cx = static_cast<short>(widest * 4 + 4);
  cy = static_cast<short>(lines * 9 + 2);
}

// Lays out the box in dialog units, runs it modally and returns the button. "Hello" with OK and
// Cancel and no icon: the text is 24 by 11, the button row 2 * 50 + 6 = 106 wide, so the box is
// 126 wide, the buttons stand at y 31 and the height is 53.
int show_box(HWND owner, const MessageBoxRecord& r) {
  using namespace detail;
  bool ja = japanese();
  std::vector<Button> buttons = buttons_of(r.type);
  const char16_t* icon = icon_name(r.type);
  short tx = 0, ty = 0;
  measure(r.text, tx, ty);
  const short margin = 10, icon_size = 21, bw = 50, bh = 14, gap = 6;
  short text_x = icon ? static_cast<short>(margin + icon_size + 8) : margin;
  short body_h = std::max<short>(ty, icon ? icon_size : 0);
  short row_w = static_cast<short>(buttons.size() * bw + (buttons.size() - 1) * gap);
  short cx = std::max<short>(static_cast<short>(text_x + tx + margin), static_cast<short>(row_w + 2 * margin));
  cx = std::max<short>(cx, 120);
  short by = static_cast<short>(margin + body_h + 10);
  short cy = static_cast<short>(by + bh + 8);
  std::vector<DialogItem> items;
  if (icon) items.push_back({-1, Kind::Icon, margin, margin, icon_size, icon_size, icon});
  // Centres a short text beside the icon: a text 11 high next to the icon of 21 starts 5 units
  // lower.
  short text_y = static_cast<short>(margin + (body_h - ty) / 2);
  // SS_NOPREFIX shows an ampersand in the text as it is, where it would otherwise mark an access
  // key.
  items.push_back({0xFFFF, Kind::Static, text_x, text_y, tx, ty, r.text.c_str(), SS_NOPREFIX});
  short x = static_cast<short>((cx - row_w) / 2);
  int def = default_answer(r.type);
  for (const Button& b : buttons) {
    items.push_back({b.id, Kind::Button, x, by, bw, bh, ja ? b.ja : b.en,
                     static_cast<DWORD>(WS_TABSTOP | (b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON))});
    x = static_cast<short>(x + bw + gap);
  }
  DialogTemplate t{nullptr, 0, ui_language(), cx, cy, r.caption.c_str(), items};
  UINT type = r.type;
  FrameProc frame = [type](Window& w, UINT msg, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
    if (msg == WM_COMMAND) {
      handled = true;
      int id = LOWORD(wp);
      // A cancel command in a box without that button is treated like closing: OK alone answers
      // OK, while Yes/No gets 0 and stays open.
      if (id == IDCANCEL && !is_button(type, IDCANCEL)) id = close_answer(type);
      if (id && is_button(type, id)) end_dialog(w, id);
      return 0;
    }
    if (msg == WM_CLOSE) {
      handled = true;
      if (int id = close_answer(type)) end_dialog(w, id);
      return 0;
    }
    return 0;
  };
  HWND top = owner ? top_level_of(owner) : nullptr;
  // An owner that was already disabled, by an outer box for instance, must stay so after this one;
  // only what is disabled here is enabled again.
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, FALSE);
  WindowPtr d = create_dialog(nullptr, t, top, nullptr, 0, false, true, frame);
  // Stands as the answer if the dialog cannot be created.
  int answer = def;
  if (d) {
    HWND hwnd = d->hwnd;
    answer = static_cast<int>(run_modal(hwnd));
    destroy(hwnd);
  }
  if (reenable) EnableWindow(top, TRUE);
  return answer;
}

}  // namespace

void push_message_box_answer(int id) {
  std::lock_guard lock(state().m);
  // Read first, so that answers from the environment stay ahead of the one pushed now.
  read_environment(state());
  state().answers.push_back(id);
}

void clear_message_box_answers() {
  std::lock_guard lock(state().m);
  const char* env = std::getenv("K72_MSGBOX_ANSWERS");
  // Marks the present value as seen; otherwise the next box would queue the answers just cleared
  // once more.
  state().env_seen = env ? env : "";
  state().answers.clear();
}

void set_message_box_hook(std::function<int(const MessageBoxRecord&)> hook) {
  std::lock_guard lock(state().m);
  // An empty function removes the hook. A call already under way goes on with its own copy.
  state().hook = std::move(hook);
}

std::vector<MessageBoxRecord> message_box_log() {
  std::lock_guard lock(state().m);
  return state().log;
}

void clear_message_box_log() {
  std::lock_guard lock(state().m);
  state().log.clear();
}

}  // namespace k72::ui

using namespace k72::ui;

extern "C" {

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  MessageBoxRecord r{lpCaption ? lpCaption : u"Error", lpText ? lpText : u"", uType, 0, ""};
  std::function<int(const MessageBoxRecord&)> hook;
  {
    std::lock_guard lock(state().m);
    read_environment(state());
    if (!state().answers.empty()) {
      r.answer = state().answers.front();
      state().answers.pop_front();
      r.how = "script";
    }
    // Copied so that it can be called unlocked: the mutex is not recursive, and a hook that pushes
    // an answer or opens another box would deadlock.
    hook = state().hook;
  }
  // A scripted answer that does not fit is used up all the same, and the box goes on to the next
  // source.
  if (r.answer && !is_button(uType, r.answer)) {
    std::fprintf(stderr, "k72 ui: scripted answer %d is not a button of the box \"%s\"\n", r.answer,
                 k72::to_utf8(r.caption).c_str());
    r.answer = 0;
    r.how.clear();
  }
  if (!r.answer && hook) {
    int a = hook(r);
    // A hook declines by returning 0; an id the box does not have counts as declining too.
    if (a && is_button(uType, a)) {
      r.answer = a;
      r.how = "hook";
    }
  }
  if (!r.answer && k72::ui::detail::backend_interactive()) {
    r.answer = show_box(hWnd, r);
    r.how = "user";
  }
  if (!r.answer) {
    r.answer = default_answer(uType);
    r.how = "default";
  }
  std::fprintf(stderr, "k72 ui: message box \"%s\": \"%s\" -> %d (%s)\n", k72::to_utf8(r.caption).c_str(),
               k72::to_utf8(r.text).c_str(), r.answer, r.how.c_str());
  {
    std::lock_guard lock(state().m);
    // Logged when answered, so a box opened from within the hook stands before the outer one.
    state().log.push_back(r);
  }
  return r.answer;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  // The default caption is needed here as well, because the wide call gets a pointer that is never
  // null.
  std::u16string text = k72::to_utf16(lpText), caption = lpCaption ? k72::to_utf16(lpCaption) : u"Error";
  return MessageBoxW(hWnd, text.c_str(), caption.c_str(), uType);
}

}  // extern "C"
