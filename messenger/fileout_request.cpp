// The request and reply texts of the file-out exchange, read strictly
// within the bytes received.
#include <cstdio>
#include <cstdint>

#include "k72msgr.h"

namespace {

struct Scanner {
  const char* p;
  const char* end;

  bool space(char c) const { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void skip_space() {
    while (p < end && *p && space(*p)) ++p;
  }
  bool at_end() const { return p >= end || *p == 0; }

  // "%d": optional sign and digits. A number beyond 32 bits keeps its low
  // 32 bits, so the caller's bit masks still see a defined value.
  bool decimal(int* out) {
    skip_space();
    const char* q = p;
    bool neg = false;
    if (q < end && (*q == '+' || *q == '-')) neg = *q++ == '-';
    if (q >= end || *q < '0' || *q > '9') return false;
    uint32_t v = 0;
    while (q < end && *q >= '0' && *q <= '9') v = v * 10u + static_cast<uint32_t>(*q++ - '0');
    p = q;
    *out = static_cast<int>(neg ? 0u - v : v);
    return true;
  }

  // "%Ns": one word of at most cap-1 bytes; the rest of a longer word is
  // skipped so that the next field starts after it.
  bool word(char* out, size_t cap) {
    skip_space();
    if (at_end()) return false;
    size_t n = 0;
    while (p < end && *p && !space(*p)) {
      if (n + 1 < cap) out[n++] = *p;
      ++p;
    }
    out[n] = 0;
    return true;
  }
};

}  // namespace

int parse_fileout_request(const char* text, size_t len, FILEOUT_STATE* st) {
  Scanner s{text, text + len};
  int* numbers[] = {&st->ribbon, &st->transfer, &st->never, &st->printerType, &st->flags};
  int fields = 0;
  for (int* n : numbers) {
    if (!s.decimal(n)) return fields;
    ++fields;
  }
  if (!s.word(st->package, sizeof(st->package))) return fields;
  ++fields;
  if (!s.decimal(&st->hue)) return fields;
  ++fields;
  if (!s.word(st->printer, sizeof(st->printer))) return fields;
  return fields + 1;
}

int format_fileout_reply(const FILEOUT_STATE* st, char* out, size_t size) {
  int n = std::snprintf(out, size, "%d %d %d %d %d %.15s %d", st->ribbon, st->transfer, st->never, st->printerType,
                        st->flags, st->package, st->hue);
  if (n < 0) n = 0;
  if (size && static_cast<size_t>(n) >= size) n = static_cast<int>(size - 1);
  return n;
}

void restore_blanks(char* text) {
  for (; *text; ++text)
    if (*text == '/') *text = ' ';
}
