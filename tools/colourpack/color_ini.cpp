#include "color_ini.h"

#include <cstdio>

#include "package_contents.h"

namespace colourpack {
namespace {

std::string join(const auto& values) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += ' ';
    out += std::to_string(v);
  }
  return out;
}

std::string hex(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// One line of values with its comment in a column of its own.
void line(std::string& out, const std::string& values, const char* comment) {
  out += values;
  if (comment) {
    out.append(values.size() < 36 ? 36 - values.size() : 1, ' ');
    out += "; ";
    out += comment;
  }
  out += '\n';
}

void append_block(std::string& out, const RibbonBlock& b) {
  out += "\n; ribbon " + std::to_string(b.ribbon_code) + ": " + std::string(b.label) + "\n";
  line(out, "ON_YOUR_MARK", nullptr);
  line(out, std::string(library_file), "image-processing library");
  line(out, std::string(b.rovu_file), "conversion data");
  line(out, "0", "low");
  line(out, join(b.base), "base points C M Y K, two memo bytes");
  line(out, join(b.fill), "fills: hole, rim, margin, unused, plane 3");
  line(out, std::to_string(b.hues.size()), "hue entries");
  for (const Hue& h : b.hues) line(out, std::string(h.name) + ' ' + std::string(h.profile), nullptr);
  line(out, std::to_string(b.preheat_power) + ' ' + std::to_string(b.preheat_line), "preheat power and rows");
}

}  // namespace

std::string color_ini_text() {
  // The first word of the file is skipped by the reader; the header values
  // follow it on the same line.
  std::string out = "K72COLORINI VORNK72B " + std::string(package_name) + ' ' + hex(rovu_id_photo, 2) +
                    ' ' + hex(rovu_id_other, 2) + " 00000B00 100\n";
  out += "; tag, package name, ROVU-IDs (photo, other), package code, mono gamma (%)\n";
  for (const RibbonBlock& b : ribbon_blocks) append_block(out, b);
  return out;
}

}  // namespace colourpack
