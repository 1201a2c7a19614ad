// k72ctl colorini FILE [--ui]: prints the parsed colour package record.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "colorini_parse.h"
#include "command.h"
#include "k72/strings.h"
#include "win/windows.h"

namespace {

using nlohmann::json;

int widen(const char* s, int n, WCHAR* out, int cap) {
  if (n <= 0) return 0;
  int written = MultiByteToWideChar(CP_ACP, 0, s, n, out, cap);
  return written > 0 ? written : 0;
}

// A fixed-width text field up to its terminator (or its full width).
template <size_t N>
std::string text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}

template <class Ribbon>
json ribbon_json(const Ribbon& rb) {
  json icc = json::array();
  for (LONG i = 0; i < rb.nOfIcc; ++i) icc.push_back({{"hue", text(rb.icc[i].hue)}, {"iccFile", text(rb.icc[i].iccFile)}});
  json j = {
      {"zeduDuv", text(rb.zeduDuv)}, {"rovuFile", text(rb.rovuFile)}, {"low", rb.low},
      {"nOfIcc", rb.nOfIcc},         {"base", rb.base},               {"fill", rb.fill},
      {"icc", icc},
  };
  if constexpr (requires { rb.preheatPower; }) {
    j["preheatPower"] = rb.preheatPower;
    j["preheatLine"] = rb.preheatLine;
  }
  return j;
}

template <class Record>
json record_json(const Record& ci, const char* variant) {
  std::string fileTag(ci.fileTag, K72_CI_TAG_FAMILY);
  fileTag.resize(fileTag.find('\0') == std::string::npos ? fileTag.size() : fileTag.find('\0'));
  json rbn = json::array();
  for (const auto& rb : ci.rbn) rbn.push_back(ribbon_json(rb));
  return {
      {"variant", variant},
      {"recordSize", sizeof(Record)},
      {"pkgName", k72::to_utf8(ci.pkgName)},
      {"fileTag", fileTag},
      {"family", std::string(1, ci.fileTag[K72_CI_TAG_FAMILY])},
      {"name", text(ci.name)},
      {"mono_gamma", ci.mono_gamma},
      {"packageCode", ci.packageCode},
      {"rovuIdPhoto", ci.rovuIdPhoto},
      {"rovuIdOther", ci.rovuIdOther},
      {"rbn", rbn},
  };
}

int run_colorini(const std::vector<std::string>& args) {
  std::string file;
  bool ui = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ui") {
      ui = true;
    } else if (file.empty() && !args[i].starts_with("--")) {
      file = args[i];
    } else {
      return k72ctl::fail("colorini", "unexpected argument '" + args[i] + "' (usage: k72ctl colorini FILE [--ui])");
    }
  }
  if (file.empty()) return k72ctl::fail("colorini", "usage: k72ctl colorini FILE [--ui]");

  std::ifstream in(file, std::ios::binary);
  if (!in) return k72ctl::fail("colorini", "cannot open " + file);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return k72ctl::fail("colorini", "cannot read " + file);
  if (data.empty()) return k72ctl::fail("colorini", file + " is empty");

  json out;
  if (ui) {
    colorini_ui ci;
    k72ci::parse(data.data(), data.size(), &ci, widen);
    out = record_json(ci, "ui");
  } else {
    colorini_dr ci;
    k72ci::parse(data.data(), data.size(), &ci, widen);
    out = record_json(ci, "driver");
  }
  std::printf("%s\n", out.dump(2, ' ', false, json::error_handler_t::replace).c_str());
  return 0;
}

}  // namespace

K72CTL_COMMAND(colorini, "colorini", "print the parsed record of a color.ini file as JSON",
               "usage: k72ctl colorini FILE [--ui]\n"
               "Parses FILE (a host path) as the graphics driver reads a colour package's\n"
               "color.ini and prints the record as JSON; --ui gives the user interface's\n"
               "record (no preheat values).",
               run_colorini);
