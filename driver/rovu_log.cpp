// The log writers handed to the image-processing library: its 8-bit texts
// become lines of the driver's operation log, under the library's tag.
#include "oplog.h"
#include "page_image.h"

namespace {

constexpr int kLabelChars = 256;

// The 8-bit text in the system code page as a terminated wide label.
void widen(LPCSTR text, WCHAR label[kLabelChars]) {
  label[0] = 0;
  if (!text) return;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, label, kLabelChars);
  if (n <= 0) label[0] = 0;
  label[kLabelChars - 1] = 0;
}

DWORD serial(INT sn) { return static_cast<DWORD>(sn); }
WCHAR tag_of(CHAR tag) { return static_cast<WCHAR>(static_cast<unsigned char>(tag)); }

}  // namespace

void WINAPI rovu_log_wstr(INT sn, CHAR tag, LPCSTR text, LPCWSTR value) {
  WCHAR label[kLabelChars];
  widen(text, label);
  log_line_w(serial(sn), tag_of(tag), label, value ? value : u"");
}

void WINAPI rovu_log_hex(INT sn, CHAR tag, LPCSTR text, ULONG_PTR value) {
  WCHAR label[kLabelChars];
  widen(text, label);
  log_line_x(serial(sn), tag_of(tag), label, value);
}

void WINAPI rovu_log_dec(INT sn, CHAR tag, LPCSTR text, INT value) {
  WCHAR label[kLabelChars];
  widen(text, label);
  log_line_d(serial(sn), tag_of(tag), label, value);
}

void WINAPI rovu_log_str(INT sn, CHAR tag, LPCSTR text, LPCSTR value) {
  WCHAR label[kLabelChars];
  widen(text, label);
  log_line_a(serial(sn), tag_of(tag), label, value ? value : "");
}

void WINAPI rovu_log_text(INT sn, CHAR tag, LPCSTR text) {
  WCHAR label[kLabelChars];
  widen(text, label);
  log_line(serial(sn), tag_of(tag), label);
}
