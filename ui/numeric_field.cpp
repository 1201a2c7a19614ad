// The numeric fields of the Standard and Maintenance pages: each edit has
// its spin, and a typed character is taken only when it keeps the field's
// value within the spin's range.
#include "pages.h"

namespace {

int f_checking = 0;

bool is_digit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The value of the text: an optional minus, then digits; saturated.
long long text_value(const WCHAR* t) {
  bool negative = *t == u'-';
  if (negative) ++t;
  long long v = 0;
  for (; is_digit(*t); ++t)
    if (v < 1000000000LL) v = v * 10 + (*t - u'0');
  return negative ? -v : v;
}

bool only_number(const WCHAR* t) {
  if (*t == u'-') ++t;
  for (; *t; ++t)
    if (!is_digit(*t)) return false;
  return true;
}

}  // namespace

void numeric_field_check(HWND hDlg, int editId) {
  if (f_checking) return;
  HWND edit = GetDlgItem(hDlg, editId);
  HWND spin = GetDlgItem(hDlg, editId + NUMERIC_SPIN_OFFSET);
  if (edit == nullptr || spin == nullptr) return;
  f_checking = 1;
  WCHAR now[32] = {};
  GetWindowTextW(edit, now, 32);
  int pos = static_cast<int>(SendMessageW(spin, UDM_GETPOS32, 0, 0));
  int low = 0, high = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  if (low > high) {
    int t = low;
    low = high;
    high = t;
  }
  WCHAR shown[32];
  wsprintfW(shown, u"%d", pos);
  int at = 0;
  while (now[at] != 0 && now[at] == shown[at]) ++at;
  bool differs = now[at] != shown[at];
  if (differs) {
    WCHAR c = now[at];
    long long value = text_value(now);
    bool inRange = low == high || (value >= low && value <= high);
    bool accept;
    if (c == u'-')
      accept = at == 0 && low < 0 && only_number(now) && (now[1] == 0 || inRange);
    else
      accept = (c == 0 || is_digit(c)) && only_number(now) && inRange;
    if (accept) {
      if (now[0] != u'-' || now[1] != 0) SendMessageW(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
    } else {
      DWORD selStart = 0, selEnd = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
      SetWindowTextW(edit, shown);
      // The caret stays where the refused character would have gone.
      DWORD length = static_cast<DWORD>(lstrlenW(shown));
      if (selStart > 0) --selStart;
      if (selEnd > 0) --selEnd;
      SendMessageW(edit, EM_SETSEL, selStart < length ? selStart : length, selEnd < length ? selEnd : length);
    }
  }
  f_checking = 0;
}
