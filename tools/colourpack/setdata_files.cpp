#include "setdata_files.h"

#include <algorithm>
#include <cmath>

namespace colourpack {
namespace {

// Big-endian like every integer the printer takes.
void put16be(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// Transfer speeds of speed 1, placed where the driver patches the chosen
// speed: offsets 28, 30, 34, 38, 32, 36, 40 hold w1, w2, w3, w4, w6, w7, w8.
void put_speeds(std::vector<std::uint8_t>& b, bool photo) {
  const unsigned photo1[7] = {300, 350, 400, 1000, 3000, 7000, 8500};
  const unsigned other1[7] = {500, 0, 0, 0, 0, 0, 0};
  const unsigned* w = photo ? photo1 : other1;
  const std::size_t at[7] = {28, 30, 34, 38, 32, 36, 40};
  for (int i = 0; i < 7; ++i) put16be(b, at[i], w[i]);
}

// Per ink a slightly different strength, so the files of one entry differ.
double ink_weight(char letter) {
  switch (letter) {
    case 'Y': return 0.92;
    case 'M': return 1.00;
    case 'C': return 1.04;
    case 'B': return 1.10;
    case 'P': return 0.85;
    case 'k': return 0.60;
    case 'o': return 0.70;
    case 'e': return 0.80;
    default: return 1.0;
  }
}

// An 8-byte header (kind, letter, format version, value count) and then
// big-endian 16-bit values: rising curves for the tables, settings words
// for the small files.
std::vector<std::uint8_t> contents(const SetdataEntry& e, char letter, bool photo) {
  // The adjustment file is the printer's mechanical block (head rank in
  // byte 19, the maintenance page's offsets); 0x5A in every byte leaves
  // each value as the printer has it.
  if (e.kind == "ADJ") return std::vector<std::uint8_t>(e.size, 0x5A);
  std::vector<std::uint8_t> b(e.size, 0);
  std::copy(e.kind.begin(), e.kind.end(), b.begin());
  b[3] = static_cast<std::uint8_t>(letter == ' ' ? '-' : letter);
  put16be(b, 4, 1);
  const std::size_t count = (e.size - 8) / 2;
  put16be(b, 6, static_cast<unsigned>(count));
  const double weight = ink_weight(letter) * (photo ? 1.0 : 0.9);
  const std::string_view k = e.kind;
  if (k == "CND" || k == "PTR") {
    put16be(b, 8, photo ? 180 : 150);  // head temperature target (0.1 °C)
    put16be(b, 10, 2048);              // rows per panel
    put16be(b, 12, 2040);              // dots per row
    put16be(b, 14, photo ? 255 : 224); // strobe limit
    if (k == "CND") put_speeds(b, photo);
    else put16be(b, 28, 500);           // primer transfer speed of speed 1
    return b;
  }
  const double gamma = k == "GMS" ? 1.0 : k == "GMD" ? 1.2 : k == "RCT" ? 0.9 : k == "HAT" ? 1.4 : 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = count > 1 ? double(i) / double(count - 1) : 1.0;
    const double v = std::min(4095.0, std::round(4095.0 * weight * std::pow(x, gamma)));
    put16be(b, 8 + 2 * i, static_cast<unsigned>(v));
  }
  return b;
}

}  // namespace

const std::vector<SetdataEntry>& setdata_entries() {
  static const std::vector<SetdataEntry> entries{
      {"CND", 50, " ", "_CNV.cnd"},        {"GMS", 552, "YMCBP", ".gms"},  {"GMD", 552, "YMCBP", ".gmd"},
      {"TCT", 434, "YMCBP", ".tct"},       {"RCT", 552, "YMCBP", ".rct"},  {"HAT", 552, "koeYMCBP", ".hat"},
      {"PRE", 32, " ", "_CNV.pre"},        {"ADJ", 32, " ", "_CNV.adj"},   {"CKP", 32, "YMCBP", ".ckp"},
      {"CCD", 32, " ", "_CNV.ccd"},        {"ACT", 434, "YMCBP", ".act"},  {"LCT", 434, "YMCBP", ".lct"},
      {"ECT", 4360, " ", "_CNV.ect"},      {"PTR", 50, " ", "_CNV.ptr"},
  };
  return entries;
}

std::vector<SetdataFile> setdata_files(std::string_view package, bool photo) {
  std::vector<SetdataFile> files;
  const std::string ending = photo ? ".dye" : ".wax";
  for (const SetdataEntry& e : setdata_entries()) {
    if (photo && e.kind == "PTR") continue;  // no primer panel on the dye ribbon
    for (char letter : e.letters) {
      if (photo && letter == 'P') continue;
      std::string name(package);
      if (letter != ' ') name += std::string("_") + letter;
      name += std::string(e.suffix) + ending;
      files.push_back({std::move(name), contents(e, letter, photo)});
    }
  }
  return files;
}

}  // namespace colourpack
