// k72ctl command PRINTER TEXT [--data HEX] [--reply N]: one printer command
// in a raw job of its own, the reply printed in hex.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "k72/strings.h"
#include "printer_exchange.h"
#include "spooler_util.h"
#include "win/windows.h"

namespace {

constexpr const char* kName = "command";
constexpr DWORD kMaxReply = 16 * 1024 * 1024;

std::optional<std::vector<BYTE>> parse_hex(std::string_view text) {
  std::vector<BYTE> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-') continue;
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<BYTE>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::optional<DWORD> parse_count(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return std::nullopt;
  return static_cast<DWORD>(std::stoul(text));
}

void print_hex(const BYTE* p, DWORD n) {
  for (DWORD i = 0; i < n; ++i) std::printf("%02x%s", p[i], (i % 16 == 15 || i + 1 == n) ? "\n" : " ");
}

int run(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<std::vector<BYTE>> data;
  std::optional<DWORD> reply;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data" || a == "--reply") {
      if (i + 1 >= args.size()) return k72ctl::fail(kName, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--data") {
        data = parse_hex(value);
        if (!data) return k72ctl::fail(kName, "--data takes hex bytes, e.g. 0102ff");
      } else {
        reply = parse_count(value);
        if (!reply || *reply > kMaxReply) return k72ctl::fail(kName, "--reply takes a byte count up to 16 MiB");
      }
    } else if (a.starts_with("--")) {
      return k72ctl::fail(kName, "unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return k72ctl::fail(kName, "usage: k72ctl command PRINTER TEXT [--data HEX] [--reply N]");
  const std::string& text = positional[1];
  if (text.size() != PRINTER_COMMAND_LENGTH) return k72ctl::fail(kName, "a command text has seven characters");

  std::vector<BYTE> param = data.value_or(std::vector<BYTE>{});
  const PrinterCommandInfo* info = find_printer_command(text.c_str());
  if (info == nullptr) {
    std::fprintf(stderr, "k72ctl command: note: %s is not in the command table\n", text.c_str());
  } else {
    DWORD expected = printer_command_param_size(text.c_str());
    if (text[0] == 'T') expected = 1;  // the selector byte; the NUL is added
    if (expected != PC_SIZE_VARIES && expected != param.size())
      std::fprintf(stderr, "k72ctl command: note: %s takes %u parameter bytes, sending %zu\n", text.c_str(),
                   static_cast<unsigned>(expected), param.size());
  }
  if (text[0] == 'T' && param.size() != 1)
    return k72ctl::fail(kName, "a T command takes one selector byte (--data 02 or 03)");

  DWORD cbReply = 0;
  if (reply) {
    cbReply = *reply;
  } else {
    DWORD known = printer_command_reply_size(text.c_str());
    cbReply = (info == nullptr || known == PC_SIZE_VARIES) ? ui_reply_buffer_size(text.c_str()) : known;
  }

  PrinterCommand cmd;
  make_printer_command(&cmd, text.c_str(), param.empty() ? nullptr : param.data(), static_cast<DWORD>(param.size()),
                       cbReply);
  std::u16string printer = k72::to_utf16(positional[0]);
  PrinterChannel channel;
  if (!open_printer_channel(&channel, printer.c_str(), CHANNEL_POLL_UI))
    return k72ctl::spooler_fail(kName, "cannot open a raw job on " + positional[0], GetLastError());
  std::vector<BYTE> buffer(cbReply == 0 ? 1 : cbReply);
  DWORD got = 0;
  int ok = exchange_printer_command(&channel, &cmd, buffer.data(), &got);
  DWORD error = GetLastError();
  close_printer_channel(&channel);
  if (!ok) return k72ctl::fail(kName, text + " failed (error " + std::to_string(error) + ")");
  print_hex(buffer.data(), got);
  if (cbReply != 0 && got != cbReply && info != nullptr && printer_command_reply_size(text.c_str()) == cbReply)
    std::fprintf(stderr, "k72ctl command: note: %u of %u reply bytes came\n", static_cast<unsigned>(got),
                 static_cast<unsigned>(cbReply));
  return 0;
}

}  // namespace

K72CTL_COMMAND(command, "command", "send one printer command in a raw job and print the reply in hex",
               "usage: k72ctl command PRINTER TEXT [--data HEX] [--reply N]\n"
               "\n"
               "Sends the seven-character command TEXT to the printer of queue PRINTER in a raw job\n"
               "of its own and prints the reply read on the queue's port, in hex.\n"
               "  --data HEX   parameter block sent after the text (a second write); for T commands\n"
               "               the one selector byte, sent as the text, a NUL and the selector\n"
               "  --reply N    bytes to read back (0: read nothing); default: the command's reply\n"
               "               size, or the user interface's buffer size (128, 512 for F, 1036 for T)",
               run);
