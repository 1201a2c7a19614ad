// The wsprintf / _snwprintf formatter for wide and 8-bit format strings.
#include <cstdio>
#include <string>

#include "core_internal.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Renders printf-style formats to UTF-16 or UTF-8. One template parses each conversion into flags,
// width, precision and size, takes the matching argument from the va_list and passes it to a
// helper for integers, floats or strings, which pads it and appends it to an output object that
// hides the encoding. The entry points build the whole text first and apply their limits
// afterwards: a fixed one for the wsprintf family, the caller's count for the _snwprintf pair.
struct Spec {
  bool left = false, zero = false, plus = false, space = false, alt = false;
  int width = 0;
  int precision = -1;
  enum Size { Default, Short, Long32, Long64, PointerSized } size = Default;
};

// Collects the result in the output's own char type. The helpers write through text16, text8 and
// ch, so the same code serves both encodings; 8-bit text is taken as UTF-8.
template <class C>
struct Out;
template <>
struct Out<char16_t> {
  std::u16string s;
  void text16(std::u16string_view t) { s += t; }
  void text8(std::string_view t) { s += to_utf16(t); }
  void ch(char16_t c) { s += c; }
  size_t len() const { return s.size(); }
};
template <>
struct Out<char> {
  std::string s;
  void text16(std::u16string_view t) { s += to_utf8(t); }
  void text8(std::string_view t) { s += t; }
  void ch(char16_t c) { s += to_utf8(std::u16string_view(&c, 1)); }
  size_t len() const { return s.size(); }
};

// Pads body (already in the output's char type as ASCII) to the width.
template <class C>
void put_padded(Out<C>& out, const Spec& sp, const std::string& prefix, const std::string& digits, bool numeric) {
  size_t body = prefix.size() + digits.size();
  size_t pad = sp.width > 0 && static_cast<size_t>(sp.width) > body ? sp.width - body : 0;
  // Left alignment or a precision overrides the '0' flag. Zeros go between prefix and digits:
  // "%05d" with -42 has a body of 3 and a pad of 2, giving "-0042".
  bool zero_pad = numeric && sp.zero && !sp.left && sp.precision < 0;
  if (!sp.left && !zero_pad) for (size_t i = 0; i < pad; ++i) out.ch(u' ');
  out.text8(prefix);
  if (zero_pad) for (size_t i = 0; i < pad; ++i) out.ch(u'0');
  out.text8(digits);
  if (sp.left) for (size_t i = 0; i < pad; ++i) out.ch(u' ');
}

template <class C>
void put_string(Out<C>& out, const Spec& sp, std::u16string_view text) {
  // Precision and width count UTF-16 units here, even for 8-bit output: "%5.2s" with "abcd" gives
  // three spaces and "ab".
  if (sp.precision >= 0 && text.size() > static_cast<size_t>(sp.precision)) text = text.substr(0, sp.precision);
  size_t pad = sp.width > 0 && static_cast<size_t>(sp.width) > text.size() ? sp.width - text.size() : 0;
  if (!sp.left) for (size_t i = 0; i < pad; ++i) out.ch(u' ');
  out.text16(text);
  if (sp.left) for (size_t i = 0; i < pad; ++i) out.ch(u' ');
}

// Builds the digits from the lowest up; the do-while makes zero come out as "0" rather than as no
// text.
std::string to_base(unsigned long long v, unsigned base, bool upper) {
  const char* dig = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), dig[v % base]);
    v /= base;
  } while (v);
  return s;
}

template <class C>
void put_integer(Out<C>& out, const Spec& sp, char conv, unsigned long long magnitude, bool negative) {
  unsigned base = (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : (conv == 'o' ? 8 : 10);
  std::string digits = to_base(magnitude, base, conv == 'X' || conv == 'p');
  // For integers the precision is a minimum digit count: "%.3d" with 7 gives "007", and zero with
  // precision 0 prints no digits.
  if (sp.precision >= 0) {
    if (sp.precision == 0 && magnitude == 0) digits.clear();
    while (digits.size() < static_cast<size_t>(sp.precision)) digits.insert(digits.begin(), '0');
  }
  // Pointers are filled up to their full size, 16 digits where a pointer has 8 bytes.
  if (conv == 'p') while (digits.size() < 2 * sizeof(void*)) digits.insert(digits.begin(), '0');
  std::string prefix;
  if (negative) prefix = "-";
  else if ((conv == 'd' || conv == 'i') && sp.plus) prefix = "+";
  else if ((conv == 'd' || conv == 'i') && sp.space) prefix = " ";
  if (sp.alt && magnitude != 0 && (conv == 'x' || conv == 'X')) prefix += conv == 'x' ? "0x" : "0X";
  // Runs after the precision fill so that a leading zero is not doubled: "%#o" with 8 gives "010",
  // and "%#.3o" already has that and stays as it is.
  if (sp.alt && conv == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(digits.begin(), '0');
  put_padded(out, sp, prefix, digits, true);
}

// Rebuilds the conversion as a narrow format, such as "%08.2f", and leaves rounding, sign and
// padding to snprintf.
template <class C>
void put_float(Out<C>& out, const Spec& sp, char conv, double v) {
  std::string f = "%";
  if (sp.left) f += '-';
  if (sp.zero) f += '0';
  if (sp.plus) f += '+';
  if (sp.space) f += ' ';
  if (sp.alt) f += '#';
  if (sp.width > 0) f += std::to_string(sp.width);
  if (sp.precision >= 0) f += "." + std::to_string(sp.precision);
  f += conv;
  char buf[512];
  std::snprintf(buf, sizeof buf, f.c_str(), v);
  out.text8(buf);
}

// wide_out: the format is wide (the W forms), which decides %s / %S and %c / %C.
template <class C>
std::basic_string<C> run_format(const C* fmt, va_list ap) {
  Out<C> out;
  constexpr bool wide = std::is_same_v<C, char16_t>;
  if (!fmt) return {};
  for (const C* p = fmt; *p;) {
    if (*p != C('%')) {
      // 8-bit literals are appended byte by byte without ch, which would encode each byte of a
      // multi-byte UTF-8 character as a character of its own.
      if constexpr (wide) out.ch(*p);
      else out.s += *p;
      ++p;
      continue;
    }
    // Remembers where the '%' stood, so an unfinished or unknown conversion can be copied out as
    // written.
    const C* start = p++;
    Spec sp;
    // Flags may come in any order. A leading zero is consumed here, so "%08d" leaves just the 8
    // for the width.
    for (;; ++p) {
      if (*p == C('-')) sp.left = true;
      else if (*p == C('0')) sp.zero = true;
      else if (*p == C('+')) sp.plus = true;
      else if (*p == C(' ')) sp.space = true;
      else if (*p == C('#')) sp.alt = true;
      else break;
    }
    if (*p == C('*')) {
      sp.width = va_arg(ap, int);
      // A negative width argument means left alignment: -6 acts like "%-6d".
      if (sp.width < 0) { sp.left = true; sp.width = -sp.width; }
      ++p;
    } else {
      while (*p >= C('0') && *p <= C('9')) sp.width = sp.width * 10 + (*p++ - C('0'));
    }
    if (*p == C('.')) {
      ++p;
      // A point without digits means precision 0, whereas a negative argument counts as no
      // precision given.
      sp.precision = 0;
      if (*p == C('*')) {
        sp.precision = va_arg(ap, int);
        if (sp.precision < 0) sp.precision = -1;
        ++p;
      } else {
        while (*p >= C('0') && *p <= C('9')) sp.precision = sp.precision * 10 + (*p++ - C('0'));
      }
    }
    // Size prefix; 'w' forces wide and 'h' 8-bit for strings and characters.
    int strsize = 0;  // 0 default, 1 wide, 2 narrow
    if (*p == C('h')) {
      ++p;
      sp.size = Spec::Short;
      strsize = 2;
      if (*p == C('h')) ++p;
    } else if (*p == C('l')) {
      ++p;
      sp.size = Spec::Long32;
      strsize = 1;
      if (*p == C('l')) { ++p; sp.size = Spec::Long64; }
    } else if (*p == C('w')) {
      ++p;
      strsize = 1;
    } else if (*p == C('I')) {
      // The tests stop at the first mismatch, so they do not read past the terminator of a format
      // ending in "I".
      if (p[1] == C('6') && p[2] == C('4')) { p += 3; sp.size = Spec::Long64; }
      else if (p[1] == C('3') && p[2] == C('2')) { p += 3; sp.size = Spec::Long32; }
      else { ++p; sp.size = Spec::PointerSized; }
    } else if (*p == C('z') || *p == C('j') || *p == C('t')) {
      ++p;
      sp.size = Spec::PointerSized;
    } else if (*p == C('L')) {
      ++p;
    }
    auto conv = static_cast<char>(*p);
    // Must come before the step over the conversion character, which would otherwise move p past
    // the terminator.
    if (!*p) {
      // A lone trailing '%' is copied as written.
      for (const C* q = start; *q; ++q) {
        if constexpr (wide) out.ch(*q);
        else out.s += *q;
      }
      break;
    }
    ++p;
    // Each argument must be read with the type that was passed, or later ones come out wrong. A
    // short arrives promoted to int and is cut back: "%hd" with 65537 prints 1.
    auto signed_arg = [&]() -> long long {
      switch (sp.size) {
        case Spec::Long64: return va_arg(ap, long long);
        case Spec::PointerSized: return va_arg(ap, intptr_t);
        case Spec::Short: return static_cast<short>(va_arg(ap, int));
        // Also serves Long32: a Windows long has 32 bits, while the host's own long may be wider.
        default: return va_arg(ap, int);
      }
    };
    auto unsigned_arg = [&]() -> unsigned long long {
      switch (sp.size) {
        case Spec::Long64: return va_arg(ap, unsigned long long);
        case Spec::PointerSized: return va_arg(ap, uintptr_t);
        case Spec::Short: return static_cast<unsigned short>(va_arg(ap, unsigned));
        default: return va_arg(ap, unsigned);
      }
    };
    switch (conv) {
      case 'd':
      case 'i': {
        long long v = signed_arg();
        // Negates in unsigned arithmetic, since the lowest long long has no positive counterpart
        // and negating it as signed would overflow.
        unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        put_integer(out, sp, conv, m, v < 0);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': put_integer(out, sp, conv, unsigned_arg(), false); break;
      case 'p': {
        Spec ps = sp;
        ps.precision = -1;
        put_integer(out, ps, 'p', reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false);
        break;
      }
      case 'c':
      case 'C': {
        // Without a size prefix, the lower-case letter follows the format's own char type and the
        // upper-case one takes the other: "%C" is 8-bit in a wide format and wide in an 8-bit one.
        bool want_wide = strsize == 1 || (strsize == 0 && ((conv == 'c') == wide));
        unsigned v = va_arg(ap, unsigned);
        char16_t c = want_wide ? static_cast<char16_t>(v) : static_cast<char16_t>(static_cast<unsigned char>(v));
        put_string(out, sp, std::u16string_view(&c, 1));
        break;
      }
      case 's':
      case 'S': {
        bool want_wide = strsize == 1 || (strsize == 0 && ((conv == 's') == wide));
        if (want_wide) {
          auto* s = va_arg(ap, const char16_t*);
          put_string(out, sp, s ? std::u16string_view(s) : std::u16string_view(u"(null)"));
        } else {
          auto* s = va_arg(ap, const char*);
          if (!s) {
            put_string(out, sp, u"(null)");
          } else if (sp.precision >= 0) {
            // The precision counts bytes of the 8-bit text.
            size_t n = 0;
            while (n < static_cast<size_t>(sp.precision) && s[n]) ++n;
            // The precision is used up by the byte count, so it is cleared; put_string would
            // otherwise cut again by UTF-16 units. Text of that many bytes needs no terminator.
            Spec ns = sp;
            ns.precision = -1;
            put_string(out, ns, to_utf16(std::string_view(s, n)));
          } else {
            put_string(out, sp, to_utf16(s));
          }
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': put_float(out, sp, conv, va_arg(ap, double)); break;
      case '%': out.ch(u'%'); break;
      default:
        // Unknown conversion: copied as written, no argument taken.
        for (const C* q = start; q < p; ++q) {
          if constexpr (wide) out.ch(*q);
          else out.s += *q;
        }
    }
  }
  return out.s;
}

}  // namespace

// Works on a copy, so the caller's args is not advanced and can be read again.
std::u16string vformat16(const char16_t* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  auto s = run_format(format, ap);
  va_end(ap);
  return s;
}

std::string vformat8(const char* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  auto s = run_format(format, ap);
  va_end(ap);
  return s;
}

std::u16string format16(const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  auto s = vformat16(format, ap);
  va_end(ap);
  return s;
}

}  // namespace k72

namespace {
constexpr size_t kWsprintfLimit = 1024;

// Cuts silently: a text of 2000 characters is written as 1023 plus the terminator, and 1023 is
// returned.
template <class C>
int copy_limited(C* out, const std::basic_string<C>& s) {
  if (!out) return 0;
  size_t n = std::min(s.size(), kWsprintfLimit - 1);
  std::char_traits<C>::copy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}
}  // namespace

extern "C" {

int WINAPI wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list ap) { return copy_limited(out, k72::vformat16(fmt, ap)); }
int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list ap) { return copy_limited(out, k72::vformat8(fmt, ap)); }

int wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(out, fmt, ap);
  va_end(ap);
  return n;
}

int wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list ap) {
  std::u16string s = k72::vformat16(format, ap);
  // Without a buffer the call only measures, whatever count says.
  if (!buffer) return static_cast<int>(s.size());
  // Strictly less, because the terminator needs a place too; size() + 1 copies it along.
  if (s.size() < count) {
    std::char_traits<char16_t>::copy(buffer, s.data(), s.size() + 1);
    return static_cast<int>(s.size());
  }
  std::char_traits<char16_t>::copy(buffer, s.data(), count);
  // With count 4, "abcd" fills the buffer without a terminator and returns 4; "abcde" leaves
  // "abcd", also unterminated, and returns -1.
  return s.size() == count ? static_cast<int>(s.size()) : -1;
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vsnwprintf(buffer, count, format, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
