// The screenshot programs of the service tools: each draws its tool's
// dialogs with the Qt backend offscreen, in English and Japanese, into the
// PNG files its command line names.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "k72/ui.h"

namespace tooltest {

// Picks the Qt backend offscreen (unless a platform is set already).
inline void use_offscreen_qt() {
  setenv("K72_UI_BACKEND", "qt", 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

inline void set_language(int japanese) { setenv("K72_UI_LANG", japanese ? "ja_JP.UTF-8" : "en_US.UTF-8", 1); }

// Saves the window; false (with a line on stderr) when it cannot.
inline bool save(HWND window, const std::string& path, const char* program) {
  if (window && k72::ui::screenshot(window, path)) return true;
  std::fprintf(stderr, "%s: no screenshot %s (%s backend)\n", program, path.c_str(), k72::ui::backend_name().c_str());
  return false;
}

}  // namespace tooltest

// The display toolkit keeps objects of its own until the process ends; the
// leak checker of sanitizer builds leaves them alone.
#define TOOL_SCREENSHOT_LSAN_SUPPRESSIONS                                                                   \
  extern "C" const char* __lsan_default_suppressions() {                                                  \
    return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n"; \
  }
