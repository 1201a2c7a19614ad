// k72ctl printer: queues and their printer data.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "command.h"
#include "k72/strings.h"
#include "spooler_util.h"
#include "value_text.h"
#include "win/winreg.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl printer add NAME --port PORT [--monitor NAME] [--driver NAME]\n"
    "       k72ctl printer list\n"
    "       k72ctl printer delete NAME\n"
    "       k72ctl printer data NAME [VALUE [TYPE DATA]]\n"
    "\n"
    "add     adds a queue on PORT with the driver (default \"Vorn K-72B(1xx)\");\n"
    "        --monitor names the language monitor its port I/O passes through\n"
    "list    prints \"NAME<TAB>PORT<TAB>DRIVER<TAB>MONITOR<TAB>ATTRIBUTES<TAB>STATUS<TAB>JOBS\"\n"
    "        (attributes and status in hex)\n"
    "delete  deletes the queue and its jobs\n"
    "data    the queue's printer data (key \"PrinterDriverData\"): without VALUE\n"
    "        lists \"NAME<TAB>TYPE<TAB>DATA\" per value; with VALUE prints it; with\n"
    "        TYPE and DATA sets it. TYPE: dword (decimal, negative or 0x hex),\n"
    "        sz or expand_sz (text), binary (hex bytes such as 00ff10). Dwords of\n"
    "        the settings store print signed, strings as their text";

const char* type_name(DWORD type) {
  switch (type) {
    case REG_DWORD: return "dword";
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_MULTI_SZ: return "multi_sz";
    case REG_BINARY: return "binary";
    default: return "other";
  }
}

// TYPE DATA as a registry type and bytes; nullopt for text that does not fit.
std::optional<std::pair<DWORD, std::vector<BYTE>>> parse_value(const std::string& type, const std::string& text) {
  std::vector<BYTE> out;
  if (type == "dword") {
    char* end = nullptr;
    errno = 0;
    // 0 .. 0xFFFFFFFF, or a negative number as the store's signed dword.
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || v > 0xFFFFFFFFll || v < INT32_MIN) return std::nullopt;
    DWORD d = static_cast<DWORD>(v);
    out.resize(4);
    std::memcpy(out.data(), &d, 4);
    return std::pair{DWORD(REG_DWORD), out};
  }
  if (type == "sz" || type == "expand_sz") {
    std::u16string s = k72::to_utf16(text);
    out.resize((s.size() + 1) * 2);
    std::memcpy(out.data(), s.c_str(), out.size());
    return std::pair{DWORD(type == "sz" ? REG_SZ : REG_EXPAND_SZ), out};
  }
  if (type == "binary") {
    std::string digits;
    for (char c : text)
      if (c != ' ' && c != ':') digits += c;
    if (digits.size() % 2) return std::nullopt;
    for (size_t i = 0; i < digits.size(); i += 2) {
      char* end = nullptr;
      std::string pair = digits.substr(i, 2);
      long v = std::strtol(pair.c_str(), &end, 16);
      if (*end) return std::nullopt;
      out.push_back(static_cast<BYTE>(v));
    }
    return std::pair{DWORD(REG_BINARY), out};
  }
  return std::nullopt;
}

int add(const std::vector<std::string>& args) {
  k72::spooler::Queue q;
  q.name = args[2];
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return fail("printer", "missing value after " + args[i]);
    if (args[i] == "--port") q.port = args[i + 1];
    else if (args[i] == "--monitor") q.monitor = args[i + 1];
    else if (args[i] == "--driver") q.driver = args[i + 1];
    else return fail("printer", "unknown option '" + args[i] + "'");
  }
  if (q.port.empty()) return fail("printer", "--port is required");
  if (uint32_t err = k72::spooler::add_queue(q)) return spooler_fail("printer", q.name, err);
  return 0;
}

int data(const std::vector<std::string>& args) {
  const std::string& name = args[2];
  bool setting = args.size() == 6;
  HANDLE h = open_queue(name, setting);
  if (!h) return spooler_fail("printer", name, GetLastError());
  int rc = 0;
  if (args.size() == 3) {
    DWORD needed = 0, count = 0;
    DWORD err = EnumPrinterDataExW(h, u"PrinterDriverData", nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    if (err == ERROR_MORE_DATA || err == ERROR_SUCCESS)
      err = EnumPrinterDataExW(h, u"PrinterDriverData", buf.data(), needed, &needed, &count);
    if (err) {
      rc = spooler_fail("printer", name, err);
    } else {
      auto* values = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data());
      for (DWORD i = 0; i < count; ++i) {
        std::vector<BYTE> bytes(values[i].pData, values[i].pData + values[i].cbData);
        std::printf("%s\t%s\t%s\n", k72::to_utf8(values[i].pValueName).c_str(), type_name(values[i].dwType),
                    value_text(values[i].pValueName, values[i].dwType, bytes, false).c_str());
      }
    }
  } else if (args.size() == 4) {
    std::u16string value = k72::to_utf16(args[3]);
    DWORD type = 0, needed = 0;
    DWORD err = GetPrinterDataW(h, value.data(), &type, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (err == ERROR_MORE_DATA) err = GetPrinterDataW(h, value.data(), &type, buf.data(), needed, &needed);
    if (err) rc = spooler_fail("printer", args[3], err);
    else std::printf("%s\n", value_text(value, type, buf, false).c_str());
  } else if (setting) {
    auto parsed = parse_value(args[4], args[5]);
    if (!parsed) {
      rc = fail("printer", "cannot read '" + args[5] + "' as " + args[4] + " (types: dword, sz, expand_sz, binary)");
    } else {
      std::u16string value = k72::to_utf16(args[3]);
      DWORD err = SetPrinterDataW(h, value.data(), parsed->first, parsed->second.data(),
                                  static_cast<DWORD>(parsed->second.size()));
      if (err) rc = spooler_fail("printer", args[3], err);
    }
  } else {
    rc = fail("printer", "bad arguments (see k72ctl printer --help)");
  }
  ClosePrinter(h);
  return rc;
}

int run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "list") {
    std::vector<k72::spooler::Queue> queues;
    if (uint32_t err = k72::spooler::list_queues(queues)) return spooler_fail("printer", "list", err);
    for (const auto& q : queues)
      std::printf("%s\t%s\t%s\t%s\t0x%x\t0x%x\t%u\n", q.name.c_str(), q.port.c_str(), q.driver.c_str(),
                  q.monitor.c_str(), q.attributes, q.status, q.jobs);
    return 0;
  }
  if (args.size() >= 3 && args[1] == "add") return add(args);
  if (args.size() == 3 && args[1] == "delete") {
    HANDLE h = open_queue(args[2], true);
    if (!h) return spooler_fail("printer", args[2], GetLastError());
    BOOL ok = DeletePrinter(h);
    DWORD err = GetLastError();
    ClosePrinter(h);
    return ok ? 0 : spooler_fail("printer", args[2], err);
  }
  if ((args.size() == 3 || args.size() == 4 || args.size() == 6) && args[1] == "data") return data(args);
  return fail("printer", "bad arguments (see k72ctl printer --help)");
}

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(printer, "printer", "add, list or delete queues; read and set their printer data", k72ctl::kUsage,
               k72ctl::run);
