/*
 * Translates between the 524-byte message, the Message struct and the log text. decode reads three
 * little-endian numbers and turns the UTF-16LE name into UTF-8. build_answer works on the raw
 * received bytes instead, so what a rule leaves open goes back bit for bit. log_line puts the
 * decoded message and the chosen rule on one line.
 */
#include "wire.h"

#include <cstdio>

namespace rq30 {
namespace {

// Widened to unsigned before the shifts, so a top byte of 0x80 or more is not shifted into the
// sign bit of an int.
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

void put32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The range picks one to four bytes: 0x30D7 falls in the third and becomes E3 83 97.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Quoted, with quotes, backslashes and control characters escaped, so that
// one message stays one line.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so UTF-8 bytes from 0x80 up do not compare as negative and pass through unescaped.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

Message decode(std::span<const uint8_t, kMessageSize> bytes) {
  Message m;
  m.value = get32(&bytes[0]);
  m.code = get32(&bytes[4]);
  m.count = get32(&bytes[8]);
  constexpr size_t units = (kMessageSize - 12) / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = bytes[12 + 2 * i] | uint32_t{bytes[13 + 2 * i]} << 8;
    if (u == 0) break;
    // A high surrogate joins the next unit if that is a low one: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. The bound on i keeps the look ahead inside the field.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      uint32_t low = bytes[14 + 2 * i] | uint32_t{bytes[15 + 2 * i]} << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        append_utf8(m.printer, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate has no valid UTF-8 form and becomes U+FFFD.
    append_utf8(m.printer, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
  }
  return m;
}

std::vector<uint8_t> build_answer(std::span<const uint8_t, kMessageSize> received, const Rule& rule) {
  std::vector<uint8_t> out(received.begin(), received.end());
  if (rule.value) put32(&out[0], *rule.value);
  if (rule.answer_code) put32(&out[4], *rule.answer_code);
  if (rule.count) put32(&out[8], *rule.count);
  // Resized last, as the writes above need all 12 header bytes; with bytes 6, the count and half
  // of the code are cut off again.
  if (rule.bytes) out.resize(*rule.bytes, 0);
  return out;
}

std::string log_line(const Message& m, const Rule& rule) {
  std::string line = "code=" + std::to_string(m.code) + " value=" + std::to_string(m.value) +
                     " count=" + std::to_string(m.count) + " printer=" + quoted(m.printer) + " answer=";
  switch (rule.action) {
    case Action::answer:
      line += std::to_string(rule.answer_code.value_or(m.code));
      if (rule.value) line += " answer_value=" + std::to_string(*rule.value);
      if (rule.count) line += " answer_count=" + std::to_string(*rule.count);
      if (rule.bytes) line += " bytes=" + std::to_string(*rule.bytes);
      if (rule.delay_ms) line += " delay=" + std::to_string(rule.delay_ms);
      break;
    case Action::close: line += "close"; break;
    case Action::reset: line += "reset"; break;
    case Action::silent: line += "none"; break;
    case Action::refuse:
      line += "refuse";
      if (rule.refuse_ms) line += " for=" + std::to_string(*rule.refuse_ms);
      break;
  }
  return line;
}

}  // namespace rq30
