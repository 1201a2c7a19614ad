/*
 * Turns a seven-character text into a Command: the operation, its digits and the number of
 * parameter bytes to expect. recognise compares the fixed texts first, then picks a parser by the
 * first letter. A text of a known form with unacceptable digits still yields a Command with error
 * set, while nullopt is kept for texts that fit no form. Nothing is remembered between calls.
 */
#include "commands.h"

#include "status_codes.h"

namespace k72emu {

namespace {

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool all_hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Callers check the digits first; with at most four of them the int cannot overflow.
int decimal(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

int hex(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
  return v;
}

struct Fixed {
  const char* text;
  Op op;
  std::size_t params;
};

// Texts here win over the parsers: log_block would read L810000 as block 81 and flag it.
constexpr Fixed kFixed[] = {
    {"R000000", Op::status, 0},        {"R010000", Op::versions, 0},
    {"R020000", Op::consumables, 0},   {"R800000", Op::serial, 0},
    {"C990000", Op::commit, 0},        {"F000000", Op::memo_open_user, 0},
    {"F000001", Op::memo_erase_factory, 0},
    {"L810000", Op::log_stop, 0},      {"L800000", Op::log_start, 0},
    {"T000002", Op::counter_log, 2},   {"S010004", Op::image_size, 4},
    {"M100002", Op::print_start, 2},   {"M110000", Op::transfer, 0},
    {"M120000", Op::tray_eject, 0},    {"M130000", Op::tray_load, 0},
    {"M200000", Op::platen_rotate, 0}, {"M210000", Op::platen_stop, 0},
    {"M980000", Op::door_open, 0},     {"U000012", Op::fw_erase, 12},
    {"U100000", Op::fw_start, 0},
};

std::optional<Command> memo(std::string_view text) {
  std::string_view digits = text.substr(3);
  if (!all_digits(digits)) return std::nullopt;
  Command c{};
  c.number = decimal(digits);
  if (text.starts_with("F20")) {
    c.op = Op::memo_read;
  } else if (text.starts_with("F10")) {
    c.op = Op::memo_write;
    c.params = 512;
  } else {
    return std::nullopt;
  }
  // F100300 is therefore a memo_write with an error, and its 512 parameter bytes are still
  // counted.
  if (c.number > 255) c.error = code::bad_parameter;
  return c;
}

std::optional<Command> log_block(std::string_view text) {
  if (!all_digits(text.substr(1, 2)) || !all_hex(text.substr(3))) return std::nullopt;
  Command c{};
  c.op = Op::log_block;
  c.number = decimal(text.substr(1, 2));
  c.value = hex(text.substr(3));
  // Blocks 1 to 32 hold 65535 bytes and block 33 the last 32: 32 x 65535 + 32 = 2097152.
  bool ok = (c.number >= 1 && c.number <= 32 && c.value == 0xFFFF) ||
            (c.number == 33 && c.value == 0x0020);
  if (!ok) c.error = code::bad_parameter;
  return c;
}

std::optional<Command> setdata(std::string_view text) {
  std::string_view prefix = text.substr(0, 3);
  std::string_view digits = text.substr(3);
  if (!all_digits(digits)) return std::nullopt;
  int n = decimal(digits);
  if (const SetdataEntry* e = setdata_by_write(prefix)) {
    Command c{};
    c.op = Op::setdata_write;
    c.entry = e;
    c.number = n;
    c.params = static_cast<std::size_t>(n);  // the printer takes the size it is told
    if (static_cast<std::size_t>(n) != e->size) c.error = code::wrong_length;
    return c;
  }
  if (const SetdataEntry* e = setdata_by_read(prefix)) {
    Command c{};
    c.op = Op::setdata_read;
    c.entry = e;
    c.number = n;
    // An entry with variants needs the four-byte selector; one without must not have it. A wrong
    // choice between 0 and 4 sets an error, while another number makes the text unknown.
    bool multi = e->variants[0] != '\0';
    if (n == 4) {
      c.params = 4;
      if (!multi) c.error = code::wrong_length;
    } else if (n == 0) {
      if (multi) c.error = code::wrong_length;
    } else {
      return std::nullopt;
    }
    return c;
  }
  return std::nullopt;
}

}  // namespace

// The letters must cover the first letter of each text recognise accepts, or a resynchronising
// scan would pass over a valid command.
bool may_start_command(uint8_t b) {
  switch (b) {
    case 'C': case 'F': case 'L': case 'M': case 'R': case 'S': case 'T': case 'U':
      return true;
    default:
      return false;
  }
}

std::optional<Command> recognise(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  for (const Fixed& f : kFixed) {
    if (text == f.text) {
      Command c{};
      c.op = f.op;
      c.params = f.params;
      return c;
    }
  }
  switch (text[0]) {
    case 'F':
      return memo(text);
    case 'L':
      return log_block(text);
    case 'M':
      // The 9999 is fixed text and no size; the real size comes in the four bytes that follow.
      if (text[1] == '0' && text[2] >= '0' && text[2] <= '4' && text.substr(3) == "9999") {
        Command c{};
        c.op = Op::plane;
        c.number = text[2] - '0';
        c.params = 4;
        return c;
      }
      return std::nullopt;
    case 'C': case 'S': case 'R':
      return setdata(text);
    default:
      return std::nullopt;
  }
}

}  // namespace k72emu
