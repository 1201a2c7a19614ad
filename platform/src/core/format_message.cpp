// FormatMessageW for system error numbers: the spooler calls' error texts
// as sentences.
#include <cstring>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "win/winbase.h"

// Looks up the text of a system error number, capitalises its first letter, adds a full stop and
// copies it out as UTF-16. Flags other than the system source and ignored inserts are refused.
extern "C" DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer,
                                       DWORD nSize, va_list*) {
  if ((dwFlags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text = k72::spooler::error_text(dwMessageId);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  text += ".";
  std::u16string wide = k72::to_utf16(text);
  // The terminator must fit too, though the returned length leaves it out.
  if (wide.size() + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(wide.size());
}
