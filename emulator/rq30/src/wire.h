// The 524-byte link message as the stand-in sees it: little-endian value,
// code and count, then the printer name in UTF-16LE.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script.h"

namespace rq30 {

inline constexpr size_t kMessageSize = 524;

struct Message {
  int32_t value = 0, code = 0, count = 0;
  std::string printer;  // UTF-8, up to the first NUL of the field
};

Message decode(std::span<const uint8_t, kMessageSize> bytes);
// The answer bytes for a rule: the received message with the rule's code,
// value and count put in, cut or zero-padded to the rule's length.
std::vector<uint8_t> build_answer(std::span<const uint8_t, kMessageSize> received, const Rule& rule);
// One log line (no newline): the message, then what was done with it.
std::string log_line(const Message& m, const Rule& rule);

}  // namespace rq30
