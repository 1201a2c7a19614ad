// The launcher's window: painting, the click areas, the about box.
#include <png.h>

#include <cstdio>

#include "k72/gdi_text.h"
#include "k72/strings.h"
#include "k72_launcher.h"
#include "win/shellapi.h"

namespace {

constexpr int kTitleX = 30, kTitleY = 30, kTitleHeight = 30;
constexpr int kLineRight = 625, kLine1Y = 445, kLine2Y = 462, kLineHeight = 12;

HFONT dotum(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Dotum", 6);
  return CreateFontIndirectW(&lf);
}

void right_aligned(HDC dc, const std::u16string& text, int y) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TextOutW(dc, kLineRight - size.cx, y, text.c_str(), static_cast<int>(text.size()));
}

bool exists(const char16_t* path, bool folder) {
  DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

void on_click(HWND dlg, int x, int y) {
  switch (click_area(x, y)) {
    case ClickArea::LabelEditor:
      if (exists(u"Disc Label Editor\\setup.exe", false))
        ShellExecuteW(dlg, u"open", u"Disc Label Editor\\setup.exe", nullptr, nullptr, SW_SHOWNORMAL);
      break;
    case ClickArea::DriverSetup:
      if (exists(u"Drivers", true)) ShellExecuteW(dlg, u"open", u"k72_setup.exe", nullptr, u"Drivers", SW_SHOWNORMAL);
      break;
    case ClickArea::Close:
      PostMessageW(dlg, WM_CLOSE, 0, 0);
      break;
    case ClickArea::None:
      break;
  }
}

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// Draws into an off-screen picture (the windowing layer keeps no window
// surface of its own) and hands it to a callback.
template <class F>
bool with_offscreen(HWND window, F&& use) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = kPictureWidth;
  bmi.bmiHeader.biHeight = -kPictureHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = dc ? CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = bmp != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(dc, bmp);
    paint_launcher(dc, window);
    ok = use(static_cast<const uint8_t*>(bits), (kPictureWidth * 3 + 3) & ~3);
    SelectObject(dc, old);
    DeleteObject(bmp);
  }
  if (dc) DeleteDC(dc);
  return ok;
}

}  // namespace

void paint_launcher(HDC dc, HWND window) {
  const Picture& p = launcher_picture();
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = p.width;
  bmi.bmiHeader.biHeight = -p.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  // The decoded picture's rows are not padded; copy row by row when they
  // would need it (640 * 3 is a multiple of 4).
  StretchDIBits(dc, 0, 0, p.width, p.height, 0, 0, p.width, p.height, p.bgr.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
  SetBkMode(dc, TRANSPARENT);
  VersionText v;
  if (!read_version_text(v)) return;
  HFONT big = dotum(kTitleHeight);
  HGDIOBJ old = SelectObject(dc, big);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, kTitleX, kTitleY, v.title.c_str(), static_cast<int>(v.title.size()));
  if (window) SetWindowTextW(window, v.title.c_str());
  HFONT small = dotum(kLineHeight);
  SelectObject(dc, small);
  SetTextColor(dc, RGB(255, 255, 255));
  right_aligned(dc, v.line1, kLine1Y);
  if (!v.line2.empty()) right_aligned(dc, v.line2, kLine2Y);
  SelectObject(dc, old);
  DeleteObject(big);
  DeleteObject(small);
}

bool save_launcher_png(HWND window, const std::string& path) {
  return with_offscreen(window, [&](const uint8_t* bits, int stride) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
      png_init_io(png, f);
      png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_bgr(png);
      png_write_info(png, info);
      for (int y = 0; y < kPictureHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(bits + static_cast<size_t>(y) * stride));
      png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
  });
}

INT_PTR CALLBACK LauncherDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      if (HMENU menu = GetSystemMenu(dlg, FALSE)) {
        WCHAR text[128];
        int n = LoadStringW(nullptr, IDS_LAUNCHER_ABOUT, text, 128);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        if (n > 0) AppendMenuW(menu, MF_STRING, IDM_LAUNCHER_ABOUT, text);
      }
      // The first paint sets the window title from FILEVERSION.txt.
      with_offscreen(dlg, [](const uint8_t*, int) { return true; });
      return TRUE;
    }
    case WM_PAINT:
      with_offscreen(dlg, [](const uint8_t*, int) { return true; });
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_SETCURSOR: {
      if (msg == WM_SETCURSOR) return FALSE;
      int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
      SetCursor(LoadCursorW(nullptr, click_area(x, y) != ClickArea::None ? IDC_HAND : IDC_ARROW));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      on_click(dlg, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == IDM_LAUNCHER_ABOUT) {
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_LAUNCHER_ABOUT), dlg, AboutProc, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int launcher_main(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[1] == "--screenshot") {
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_LAUNCHER), nullptr, LauncherDlgProc, 0);
    bool ok = dlg && save_launcher_png(dlg, args[2]);
    if (dlg) DestroyWindow(dlg);
    if (!ok) std::fprintf(stderr, "k72_launcher: cannot save %s\n", args[2].c_str());
    k72::gdi::release_font_caches();
    return ok ? 0 : 1;
  }
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: k72_launcher [--screenshot PNG]\n(run in the medium's folder)\n");
    return 2;
  }
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_LAUNCHER), nullptr, LauncherDlgProc, 0);
  k72::gdi::release_font_caches();
  return 0;
}
