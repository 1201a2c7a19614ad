// k72_launcher: the start window of the installation medium. A borderless
// picture with three click areas: the label editor's installer, the driver
// setup, close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/windows.h"

#define IDD_LAUNCHER_ABOUT 100
#define IDD_LAUNCHER 102
#define IDS_LAUNCHER_ABOUT 101
#define IDM_LAUNCHER_ABOUT 16
#define IDB_LAUNCHER 133

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// Title and the two version lines from the first 100 bytes of
// FILEVERSION.txt: the title before the first "(", the version between it
// and the next ")", split at its first "_". Without "(" or ")" only the
// bytes before the ")" count: no "(" gives no title and the bytes before ")"
// (or all) as the version; no ")" after "(" gives the rest as the version.
struct VersionText {
  std::u16string title, line1, line2;
};
inline constexpr size_t kVersionBytes = 100;
VersionText parse_version_text(const std::string& bytes);
// Reads FILEVERSION.txt of the current directory; false when it cannot be opened.
bool read_version_text(VersionText& out);

enum class ClickArea { None, LabelEditor, DriverSetup, Close };
// Which area a client point is in; the bounds are exclusive.
ClickArea click_area(int x, int y);

// Bitmap 133 as 24-bit BGR pixels, rows top down.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
};
// Decodes an 8-bit BMP with its palette; false for anything else.
bool decode_bmp8(const uint8_t* data, size_t size, Picture& out);
const Picture& launcher_picture();

// WM_PAINT's drawing into a device context of the picture's size: the
// bitmap, then the title and version lines when FILEVERSION.txt is there.
void paint_launcher(HDC dc, HWND window);
// The same into a 24-bit DIB of the picture's size, saved as a PNG.
bool save_launcher_png(HWND window, const std::string& path);

INT_PTR CALLBACK LauncherDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
int launcher_main(const std::vector<std::string>& args);
