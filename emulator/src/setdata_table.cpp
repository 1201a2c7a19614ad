/*
 * Describes the stored conversion data in one fixed table and answers lookups by load code or
 * read-back code. The same table gives the state folder its file names, through variant_count and
 * setdata_key, so changing a write code or a variant letter also changes which saved files are
 * found.
 */
#include "setdata_table.h"

#include <cstring>

namespace k72emu {

namespace {

// Wax (colour, monochrome, colour with primer) entries, then dye (photo).
// C06/C26 are the mechanical adjustment blocks; the head rank is byte 19.
constexpr SetdataEntry kEntries[] = {
    {"S00", "R03", 50, "", "wax_cnd"},
    {"C00", "C10", 552, "YMCBP", "wax_gms"},
    {"C01", "C11", 552, "YMCBP", "wax_gmd"},
    {"C02", "C12", 434, "YMCBP", "wax_tct"},
    {"C03", "C13", 552, "YMCBP", "wax_rct"},
    {"C04", "C14", 552, "koeYMCBP", "wax_hat"},
    {"C05", "C15", 32, "", "wax_pre"},
    {"C06", "C16", 32, "", "wax_adj"},
    {"C07", "C17", 32, "YMCBP", "wax_ckp"},
    {"C08", "C18", 32, "", "wax_ccd"},
    {"C09", "C19", 434, "YMCBP", "wax_act"},
    {"C60", "C70", 434, "YMCBP", "wax_lct"},
    {"C61", "C71", 4360, "", "wax_ect"},
    {"S10", "R10", 50, "", "wax_ptr"},
    {"S02", "R04", 50, "", "dye_cnd"},
    {"C20", "C30", 552, "YMCB", "dye_gms"},
    {"C21", "C31", 552, "YMCB", "dye_gmd"},
    {"C22", "C32", 434, "YMCB", "dye_tct"},
    {"C23", "C33", 552, "YMCB", "dye_rct"},
    {"C24", "C34", 552, "koeYMCB", "dye_hat"},
    {"C25", "C35", 32, "", "dye_pre"},
    {"C26", "C36", 32, "", "dye_adj"},
    {"C27", "C37", 32, "YMCB", "dye_ckp"},
    {"C28", "C38", 32, "", "dye_ccd"},
    {"C29", "C39", 434, "YMCB", "dye_act"},
    {"C80", "C90", 434, "YMCB", "dye_lct"},
    {"C81", "C91", 4360, "", "dye_ect"},
};

}  // namespace

std::span<const SetdataEntry> setdata_entries() { return kEntries; }

// The prefix must be exactly the three-character code, not the whole command. The result points
// into the static table and needs no freeing; an unknown code gives nullptr.
const SetdataEntry* setdata_by_write(std::string_view prefix) {
  for (const auto& e : kEntries)
    if (prefix == e.write) return &e;
  return nullptr;
}

const SetdataEntry* setdata_by_read(std::string_view prefix) {
  for (const auto& e : kEntries)
    if (prefix == e.read) return &e;
  return nullptr;
}

// An empty letter list still means one stored block, so loops over variants run once for it.
std::size_t variant_count(const SetdataEntry& e) {
  std::size_t n = std::strlen(e.variants);
  return n == 0 ? 1 : n;
}

// variant must be below variant_count(e); it is ignored for a single block. For C04, variant 0
// gives "C04_k" and variant 7 gives "C04_P".
std::string setdata_key(const SetdataEntry& e, std::size_t variant) {
  std::string key = e.write;
  if (e.variants[0] != '\0') {
    key += '_';
    key += e.variants[variant];
  }
  return key;
}

}  // namespace k72emu
