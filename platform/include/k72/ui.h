// Resources of the windowing layer, and the C++ API that drives and reads
// dialogs like a person would (tests, scripted runs, screenshots).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "win/commctrl.h"
#include "win/winnls.h"
#include "win/winuser.h"

namespace k72::ui {

// ---- resources ----------------------------------------------------------

enum class Kind {
  Dialog,
  Static,       // SS_LEFT text; style SS_CENTER/SS_RIGHT
  Icon,         // standard icon: text "error", "question", "warning", "information"
  GroupBox,
  Button,       // push button; BS_DEFPUSHBUTTON marks the default
  CheckBox,     // BS_AUTOCHECKBOX unless the style names another check type
  RadioButton,  // BS_AUTORADIOBUTTON; WS_GROUP starts a group
  Edit,         // ES_READONLY, ES_NUMBER, ES_CENTER ...
  ComboBox,     // CBS_DROPDOWNLIST (default) or CBS_DROPDOWN (editable)
  ListBox,
  ListView,     // LVS_REPORT
  Trackbar,
  UpDown,       // UDS_AUTOBUDDY pairs it with the control before it
  Progress,
  Tab,          // page tabs of a property sheet
};

// One control of a template. Rectangles are in dialog units. Controls are
// visible and enabled unless hidden is set or the style has WS_DISABLED.
struct DialogItem {
  int id;
  Kind kind;
  short x, y, cx, cy;
  const char16_t* text = u"";
  DWORD style = 0;
  bool hidden = false;
};

// A dialog template in one language. Name it by string (name) or number
// (id, for MAKEINTRESOURCE lookups).
struct DialogTemplate {
  const char16_t* name;
  WORD id;
  LANGID lang;
  short cx, cy;
  const char16_t* caption;
  std::span<const DialogItem> items;
  const char16_t* font = u"MS Shell Dlg";
  WORD point = 8;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
};

struct StringEntry {
  UINT id;
  LANGID lang;
  const char16_t* text;
};

struct ModuleResources {
  std::span<const DialogTemplate> dialogs;
  std::span<const StringEntry> strings;
};

inline constexpr LANGID kEnglish = 0x0409;
inline constexpr LANGID kJapanese = 0x0411;

// Registers the resources of the module (shared object or executable) that
// contains the table; lookups with that module's HINSTANCE find them. The
// table must outlive the module (a static). K72_UI_RESOURCES does both at
// load and unload of the module.
void register_resources(const ModuleResources* table);
void unregister_resources(const ModuleResources* table);

struct ResourceRegistration {
  explicit ResourceRegistration(const ModuleResources* t) : table(t) { register_resources(t); }
  ~ResourceRegistration() { unregister_resources(table); }
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;
  const ModuleResources* table;
};
#define K72_UI_RESOURCES(table) \
  static const ::k72::ui::ResourceRegistration k72_ui_resource_registration_##table(&(table))

// ---- driving a dialog like a person -------------------------------------
// Each call works from any thread: it runs on the window's thread (sent
// like a message) and produces the notifications the real input would.
// They return false when the control cannot take the input (disabled,
// hidden, read-only, wrong kind, index out of range).

bool click(HWND control);                         // buttons, check boxes, radio buttons
bool type_text(HWND edit, std::u16string_view t); // select all, then type t key by key
bool type_keys(HWND edit, std::u16string_view t); // type at the caret; u'\b' erases
bool select(HWND list, int index);                // combo box, list box, tab, list view row
bool set_check(HWND listview, int row, bool checked);  // list view check box
bool spin(HWND updown, int steps);                // +n up arrow, -n down arrow
bool slide(HWND trackbar, int pos);               // drag the thumb to pos
bool close(HWND window);                          // the title bar's close button
bool press_key(HWND dialog, int vk);              // VK_RETURN, VK_ESCAPE
// Chooses the window menu entry with this command id (posts WM_SYSCOMMAND).
bool choose_system_menu(HWND window, UINT id);

// ---- reading what a person sees ------------------------------------------

struct ListViewRow {
  std::vector<std::u16string> cells;
  bool checked;
  bool selected;
};

struct View {
  bool exists = false;
  Kind kind = Kind::Static;
  int id = 0;
  std::u16string text;
  bool enabled = false;
  bool visible = false;  // itself and every parent
  int check = 0;         // BST_*
  std::vector<std::u16string> items;  // combo box, list box, tab
  int selection = -1;
  int pos = 0, low = 0, high = 0;
  std::vector<std::u16string> columns;
  std::vector<ListViewRow> rows;
  std::vector<std::u16string> system_menu;  // entries the program added; "" a separator
};

View view(HWND window);
std::u16string text(HWND window);
bool checked(HWND button);
bool enabled(HWND window);  // itself
bool visible(HWND window);  // itself and every parent
// The top-level windows of the process that are visible, in creation order.
std::vector<HWND> top_windows();
// The window with this caption among the top-level windows, or NULL.
HWND find_window(std::u16string_view caption);
// The dialog controls (direct children) in template order.
std::vector<HWND> children(HWND window);

// Runs the calling thread's pending messages and due timers, without
// waiting, for up to max messages (tests that drive modeless dialogs).
int pump(int max = 1000);

// ---- message boxes --------------------------------------------------------

struct MessageBoxRecord {
  std::u16string caption;
  std::u16string text;
  UINT type;
  int answer;
  // "script" (a queued answer), "hook", "user" (shown and answered on a
  // display) or "default" (no answer given: the default button).
  std::string how;
};

// Answers taken by the next message boxes in order, before the hook. The
// environment variable K72_MSGBOX_ANSWERS ("IDYES,IDNO,1") is queued at the
// next message box whenever its value is new. Clearing also drops what the
// variable holds now.
void push_message_box_answer(int id);
void clear_message_box_answers();
// A hook that may answer (return an ID* of the box's buttons) or decline
// (return 0). Empty removes it.
void set_message_box_hook(std::function<int(const MessageBoxRecord&)> hook);
// Every box shown in this process, oldest first.
std::vector<MessageBoxRecord> message_box_log();
void clear_message_box_log();

// ---- display backend ------------------------------------------------------

// "headless" (default) or "qt" (K72_UI_BACKEND=qt and the Qt backend
// library could be loaded).
std::string backend_name();
// Saves the window as a PNG as the display backend draws it. Fails (false)
// without a display backend.
bool screenshot(HWND window, const std::string& path);
// Clicks the display backend's widget of a button as a person would, so the
// click travels the display's way back into the model. False without a
// display backend or when the widget takes no clicks.
bool display_click(HWND button);

}  // namespace k72::ui
