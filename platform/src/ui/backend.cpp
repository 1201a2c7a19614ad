// Choosing and feeding the display backend. K72_UI_BACKEND=qt loads
// libk72ui_qt.so from the library folder; anything else, or a library that
// cannot be loaded, leaves the layer headless.
#include "backend.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "k72/modules.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui::detail {
namespace {

Backend* load_backend() {
  const char* want = std::getenv("K72_UI_BACKEND");
  if (!want || std::string_view(want) != "qt") return nullptr;
  std::filesystem::path own = k72::module_path_of(reinterpret_cast<const void*>(&load_backend)).parent_path();
  for (const std::filesystem::path& dir : {k72::library_dir(), own}) {
    std::filesystem::path lib = dir / "libk72ui_qt.so";
    void* dl = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) continue;
    auto factory = reinterpret_cast<BackendFactory>(dlsym(dl, "k72_ui_qt_backend"));
    if (Backend* b = factory ? factory() : nullptr) return b;
  }
  std::fprintf(stderr, "k72 ui: K72_UI_BACKEND=qt but libk72ui_qt.so could not be loaded (%s); running headless\n",
               dlerror() ? dlerror() : "not found");
  return nullptr;
}

Backend* backend() {
  static Backend* b = load_backend();
  return b;
}

Snapshot snapshot_of(const Window& w) {
  Snapshot s;
  s.hwnd = w.hwnd;
  s.parent = w.parent;
  s.owner = w.owner;
  s.kind = w.kind;
  s.id = w.id;
  s.text = w.text;
  s.style = w.style;
  s.x = w.x;
  s.y = w.y;
  s.cx = w.cx;
  s.cy = w.cy;
  s.enabled = w.enabled;
  s.visible = w.visible;
  s.modal = w.modal;
  s.check = w.check;
  for (const Item& i : w.items) s.items.push_back(i.text);
  s.sel = w.sel;
  s.lo = w.lo;
  s.hi = w.hi;
  s.pos = w.pos;
  for (const LvColumn& c : w.columns) {
    s.columns.push_back(c.text);
    s.column_widths.push_back(c.width);
  }
  for (const LvRow& r : w.rows)
    s.rows.push_back(SnapshotRow{r.cells, ((r.state & LVIS_STATEIMAGEMASK) >> 12) == 2, (r.state & LVIS_SELECTED) != 0});
  s.checkboxes = (w.lv_ex & LVS_EX_CHECKBOXES) != 0;
  s.font = w.font;
  s.point = w.point;
  s.lang = w.lang;
  return s;
}

}  // namespace

void sync_backend() {
  Backend* b = backend();
  if (!b) return;
  std::vector<WindowPtr> mine = windows_of_thread(GetCurrentThreadId());
  // Parents were made before their children, so handle order is creation order.
  std::sort(mine.begin(), mine.end(), [](const WindowPtr& a, const WindowPtr& c) { return a->hwnd < c->hwnd; });
  for (const WindowPtr& w : mine) {
    if (!w->dirty) continue;
    w->dirty = false;
    b->update(snapshot_of(*w));
  }
}

void backend_destroyed(HWND hwnd) {
  if (Backend* b = backend()) b->destroyed(hwnd);
}

// K72_UI_INTERACTIVE=1 shows message boxes even on an offscreen display,
// for runs where a script answers them through the windows.
bool backend_interactive() {
  Backend* b = backend();
  if (!b) return false;
  const char* force = std::getenv("K72_UI_INTERACTIVE");
  return b->interactive() || (force && std::string_view(force) == "1");
}

}  // namespace k72::ui::detail

namespace k72::ui {

std::string backend_name() { return detail::backend() ? "qt" : "headless"; }

bool screenshot(HWND window, const std::string& path) {
  detail::Backend* b = detail::backend();
  if (!b) return false;
  bool ok = false;
  // Runs on the window's thread so that its latest state is pushed first.
  detail::on_owner(window, [&](detail::Window& w) {
    w.dirty = true;
    detail::sync_backend();
    ok = b->screenshot(w.hwnd, path);
  });
  return ok;
}

bool display_click(HWND button) {
  detail::Backend* b = detail::backend();
  if (!b) return false;
  detail::on_owner(button, [&](detail::Window& w) {
    w.dirty = true;
    detail::sync_backend();
  });
  return b->click(button);
}

}  // namespace k72::ui
