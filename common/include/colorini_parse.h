// The color.ini text parser, shared by the reader of each DLL and by the
// inspection tool, for either record variant.
//
// The text is first flattened into one line of blank-separated words
// (comments from ';' to the line end, line ends, carriage returns and tabs
// become blanks); then the fields are read word by word. Every access is
// bounded by the text's length and every field by its width, so text of any
// content parses without reading past its end or overflowing a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "colorini.h"
#include "textnum.h"

namespace k72ci {

// Converts n bytes of system code page text to at most cap UTF-16 units;
// returns the number written.
using WidenFn = int (*)(const char* s, int n, WCHAR* out, int cap);

inline constexpr char kMarker[] = "ON_YOUR_MARK";
inline constexpr size_t kMarkerLength = sizeof(kMarker) - 1;
inline constexpr int kMaxIcc = 6;
inline constexpr LONG kDefaultPreheatPower = 255;
inline constexpr LONG kDefaultPreheatLine = 32;

// Comments, line ends, carriage returns and tabs become blanks.
inline void flatten(char* text, size_t length) {
  bool inComment = false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\n') {
      text[i] = ' ';
      inComment = false;
    } else if (inComment || c == ';') {
      text[i] = ' ';
      inComment = true;
    } else if (c == '\r' || c == '\t') {
      text[i] = ' ';
    }
  }
}

struct Word {
  const char* p;
  size_t length;
};

// Walks the flattened text. The cursor starts after the text's first word
// (a word at the very start is passed over) and its following blanks.
class Words {
 public:
  Words(const char* text, size_t length) : p_(text), end_(text + length) {
    while (p_ < end_ && *p_ != ' ') ++p_;
    skip_blanks();
  }

  // The word at the cursor without moving; false at the end of the text.
  bool peek(Word* w) const {
    if (p_ >= end_) return false;
    const char* q = p_;
    while (q < end_ && *q != ' ') ++q;
    *w = {p_, static_cast<size_t>(q - p_)};
    return true;
  }

  bool next(Word* w) {
    if (!peek(w)) return false;
    p_ += w->length;
    skip_blanks();
    return true;
  }

 private:
  void skip_blanks() {
    while (p_ < end_ && *p_ == ' ') ++p_;
  }
  const char* p_;
  const char* end_;
};

inline bool is_marker(const Word& w) {
  return w.length >= kMarkerLength && std::memcmp(w.p, kMarker, kMarkerLength) == 0;
}

// The next word into a text field, cut to width - 1 bytes and terminated.
template <size_t N>
inline void read_text(Words& words, char (&field)[N]) {
  Word w;
  if (!words.next(&w)) return;
  size_t n = w.length < N - 1 ? w.length : N - 1;
  std::memcpy(field, w.p, n);
  field[n] = '\0';
}

// The next word as "%d"; a word that is not a number leaves the field.
inline void read_decimal(Words& words, LONG* field) {
  Word w;
  int32_t v;
  if (words.next(&w) && k72text::scan_decimal(w.p, w.length, &v)) *field = v;
}

inline void read_hex(Words& words, DWORD* field) {
  Word w;
  uint32_t v;
  if (words.next(&w) && k72text::scan_hex(w.p, w.length, &v)) *field = v;
}

inline void read_hex_byte(Words& words, BYTE* field) {
  DWORD v = *field;
  read_hex(words, &v);
  *field = static_cast<BYTE>(v);
}

// Steps past the next word that begins with the block marker; false when the
// text ends first.
inline bool find_marker(Words& words) {
  Word w;
  while (words.next(&w)) {
    if (is_marker(w)) return true;
  }
  return false;
}

template <class Ribbon>
inline void read_ribbon(Words& words, Ribbon* rb) {
  read_text(words, rb->zeduDuv);
  read_text(words, rb->rovuFile);
  read_decimal(words, &rb->low);
  for (LONG& v : rb->base) read_decimal(words, &v);
  for (LONG& v : rb->fill) read_decimal(words, &v);
  LONG given = 0;
  read_decimal(words, &given);
  // The record holds six hue entries; the count never claims more.
  rb->nOfIcc = given < 0 ? 0 : (given > kMaxIcc ? kMaxIcc : given);
  for (LONG i = 0; i < rb->nOfIcc; ++i) {
    read_text(words, rb->icc[i].hue);
    read_text(words, rb->icc[i].iccFile);
  }
  if constexpr (requires { rb->preheatPower; }) {
    // Optional preheat values unless the next block begins at once.
    Word w;
    if (words.peek(&w) && !is_marker(w)) {
      read_decimal(words, &rb->preheatPower);
      read_decimal(words, &rb->preheatLine);
    }
  }
}

// Parses text[0..length) into *out. The text is modified (flattened).
template <class Record>
void parse(char* text, size_t length, Record* out, WidenFn widen) {
  std::memset(out, 0, sizeof(*out));
  if constexpr (requires { out->rbn[0].preheatPower; }) {
    for (auto& rb : out->rbn) {
      rb.preheatPower = kDefaultPreheatPower;
      rb.preheatLine = kDefaultPreheatLine;
    }
  }
  flatten(text, length);
  Words words(text, length);

  read_text(words, out->fileTag);
  read_text(words, out->name);
  int n = widen(out->name, static_cast<int>(std::strlen(out->name)), out->pkgName, 15);
  out->pkgName[n < 0 ? 0 : (n > 15 ? 15 : n)] = 0;
  read_hex_byte(words, &out->rovuIdPhoto);
  read_hex_byte(words, &out->rovuIdOther);
  read_hex(words, &out->packageCode);
  read_decimal(words, &out->mono_gamma);
  out->fileTag[K72_CI_TAG_FAMILY] = K72_CI_FAMILY;

  // The file gives the blocks of ribbon codes 0, 1 and 3; monochrome (2)
  // uses the colour block.
  for (int r : {0, 1, 3}) {
    if (!find_marker(words)) break;
    read_ribbon(words, &out->rbn[r]);
  }
  out->rbn[2] = out->rbn[1];
}

}  // namespace k72ci
