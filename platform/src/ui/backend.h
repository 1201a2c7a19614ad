// The interface between the headless model and a display backend. The
// model pushes snapshots of changed windows (parents before children) from
// the windows' threads; the backend shows them and hands what the person
// does back as input, which runs through the same code as k72::ui::click
// and friends on the window's thread.
#pragma once

#include <string>
#include <vector>

#include "k72/ui.h"

namespace k72::ui::detail {

struct SnapshotRow {
  std::vector<std::u16string> cells;
  bool checked = false;
  bool selected = false;
};

struct Snapshot {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // the dialog of a control, the sheet of a page
  HWND owner = nullptr;
  Kind kind = Kind::Static;
  int id = 0;
  std::u16string text;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool enabled = true;
  bool visible = false;
  bool modal = false;
  int check = 0;
  std::vector<std::u16string> items;
  int sel = -1;
  int lo = 0, hi = 0, pos = 0;
  std::vector<std::u16string> columns;
  std::vector<int> column_widths;  // pixels as the program set them
  std::vector<SnapshotRow> rows;
  bool checkboxes = false;
  std::u16string font;
  WORD point = 8;
  LANGID lang = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void update(const Snapshot& s) = 0;
  virtual void destroyed(HWND hwnd) = 0;
  virtual bool screenshot(HWND hwnd, const std::string& path) = 0;
  // Clicks the widget of a button on the display's own thread.
  virtual bool click(HWND hwnd) = 0;
  // True when a person can answer (a real display, not an offscreen one).
  virtual bool interactive() const = 0;
};

struct Input {
  enum Type { Click, Text, Select, Check, Spin, Slide, Close, Key } type;
  int a = 0;
  int b = 0;
  std::u16string text;
};

// Queues input for the window's thread; called by the backend from its
// own thread.
void post_input(HWND hwnd, Input input);

// The entry point of a backend library.
using BackendFactory = Backend* (*)();

}  // namespace k72::ui::detail
