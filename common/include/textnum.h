// Number conversions of the settings texts (color.ini words, switch files).
// They follow the "%d" and "%x" conversions: leading white space, an optional
// sign, then digits; for hexadecimal an optional 0x. A text that does not
// begin with a number gives no value. Values beyond 32 bits saturate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k72text {

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%d" of s[0..len): true and *out set when a number begins the text.
inline bool scan_decimal(const char* s, size_t len, int32_t* out) {
  size_t i = 0;
  while (i < len && is_space(s[i])) ++i;
  bool negative = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= len || s[i] < '0' || s[i] > '9') return false;
  int64_t magnitude = 0;
  for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (magnitude <= INT64_C(0x80000000)) magnitude = magnitude * 10 + (s[i] - '0');
  }
  if (negative) {
    *out = magnitude >= INT64_C(0x80000000) ? INT32_MIN : static_cast<int32_t>(-magnitude);
  } else {
    *out = magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
  }
  return true;
}

// "%x" of s[0..len): true and *out set when a hexadecimal number begins the
// text. A minus sign negates in 32 bits, as the conversion does.
inline bool scan_hex(const char* s, size_t len, uint32_t* out) {
  size_t i = 0;
  while (i < len && is_space(s[i])) ++i;
  bool negative = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i + 1 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    // "0x" not followed by a digit reads as the number 0.
    if (i + 2 >= len || hex_digit(s[i + 2]) < 0) {
      *out = 0;
      return true;
    }
    i += 2;
  }
  if (i >= len || hex_digit(s[i]) < 0) return false;
  uint64_t value = 0;
  for (; i < len && hex_digit(s[i]) >= 0; ++i) {
    if (value <= UINT32_MAX) value = value * 16 + static_cast<uint64_t>(hex_digit(s[i]));
  }
  uint32_t v = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
  *out = negative ? static_cast<uint32_t>(0u - v) : v;
  return true;
}

}  // namespace k72text
