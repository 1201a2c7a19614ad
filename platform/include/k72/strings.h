// UTF-16 <-> UTF-8 conversions and small string helpers of the platform.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace k72 {

// Invalid sequences become U+FFFD; nothing throws.
std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);
// NUL-terminated forms; NULL gives an empty string.
std::u16string to_utf16(const char* utf8);
std::string to_utf8(const char16_t* utf16);

// Length of a NUL-terminated wide string (0 for NULL).
size_t wide_length(const char16_t* s);

// Simple case folding of one character (ASCII, Latin-1, Greek, Cyrillic,
// full-width Latin) as Windows name comparison does for these scripts.
char16_t fold_case(char16_t c);
std::u16string fold_case(std::u16string_view s);
bool equal_nocase(std::u16string_view a, std::u16string_view b);
bool equal_nocase(std::string_view a, std::string_view b);  // UTF-8 text
int compare_nocase(std::u16string_view a, std::u16string_view b);

// The wsprintf formatter (see winbase.h) into a string, without the 1024
// character limit; vformat16 is the wide form, vformat8 the 8-bit one.
std::u16string vformat16(const char16_t* format, va_list args);
std::u16string format16(const char16_t* format, ...);
std::string vformat8(const char* format, va_list args);

}  // namespace k72
