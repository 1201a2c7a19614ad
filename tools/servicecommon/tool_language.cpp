#include "tool_language.h"

int tool_language_value() {
  WCHAR text[8] = {};
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 8) == 0) return TOOL_LANGUAGE_DEFAULT;
  // At most four digits, read as a decimal number ("0409" is 409).
  int value = 0;
  int digits = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && digits < 4; ++p, ++digits) value = value * 10 + (*p - u'0');
  return digits == 0 ? TOOL_LANGUAGE_DEFAULT : value;
}

int tool_language_is_japanese() { return tool_language_value() == TOOL_LANGUAGE_JAPANESE ? 1 : 0; }
