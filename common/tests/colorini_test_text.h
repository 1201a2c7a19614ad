// Parsing a text for the color.ini tests: the text sits in a heap block of
// exactly its size, so a read past its end is an address sanitizer error.
#pragma once

#include <cstring>
#include <memory>

#include "colorini_parse.h"

namespace citest {

// Byte-per-character widening is enough for the ASCII names of the tests.
inline int widen_bytes(const char* s, int n, WCHAR* out, int cap) {
  int i = 0;
  for (; i < n && i < cap; ++i) out[i] = static_cast<unsigned char>(s[i]);
  return i;
}

template <class Record>
Record parse_exact(const void* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  if (size) std::memcpy(text.get(), data, size);
  Record record;
  k72ci::parse(text.get(), size, &record, widen_bytes);
  return record;
}

}  // namespace citest
