// The setdata (conversion data) files of a colour package: one list for the
// photo ribbon (".dye") and one for the wax ribbons (".wax"), in sending
// order, and the transfer speed values written into the transfer file. The
// graphics driver sends them before each page; the setdata tool loads and
// compares them by the same table.
#pragma once

#include <cstdio>

#include "win/windef.h"

struct SetdataEntry {
  char sendPrefix[4];       // "C00": command = prefix + size as "%04d"
  char companionPrefix[4];  // the setdata tool's read-back prefix
  WORD size;                // bytes of each file
  char letters[12];         // one file per letter; " " = one file, no letter
  char suffix[16];          // file name after the package name (and "_L")
};

inline constexpr SetdataEntry setdata_wax[] = {
    {"C00", "C10", 552, "YMCBP", ".gms.wax"},    {"C01", "C11", 552, "YMCBP", ".gmd.wax"},
    {"C02", "C12", 434, "YMCBP", ".tct.wax"},    {"C03", "C13", 552, "YMCBP", ".rct.wax"},
    {"C04", "C14", 552, "koeYMCBP", ".hat.wax"}, {"C05", "C15", 32, " ", "_CNV.pre.wax"},
    {"C07", "C17", 32, "YMCBP", ".ckp.wax"},     {"C08", "C18", 32, " ", "_CNV.ccd.wax"},
    {"C09", "C19", 434, "YMCBP", ".act.wax"},    {"C60", "C70", 434, "YMCBP", ".lct.wax"},
    {"C61", "C71", 4360, " ", "_CNV.ect.wax"},   {"S00", "R03", 50, " ", "_CNV.cnd.wax"},
    {"S10", "R10", 50, " ", "_CNV.ptr.wax"},
};

inline constexpr SetdataEntry setdata_dye[] = {
    {"C20", "C30", 552, "YMCB", ".gms.dye"},    {"C21", "C31", 552, "YMCB", ".gmd.dye"},
    {"C22", "C32", 434, "YMCB", ".tct.dye"},    {"C23", "C33", 552, "YMCB", ".rct.dye"},
    {"C24", "C34", 552, "koeYMCB", ".hat.dye"}, {"C25", "C35", 32, " ", "_CNV.pre.dye"},
    {"C27", "C37", 32, "YMCB", ".ckp.dye"},     {"C28", "C38", 32, " ", "_CNV.ccd.dye"},
    {"C29", "C39", 434, "YMCB", ".act.dye"},    {"C80", "C90", 434, "YMCB", ".lct.dye"},
    {"C81", "C91", 4360, " ", "_CNV.ect.dye"},  {"S02", "R04", 50, " ", "_CNV.cnd.dye"},
};

// The adjustment entries, which the driver never sends (they hold the
// printer's mechanical data) but the setdata tool loads and compares.
inline constexpr SetdataEntry setdata_wax_adj = {"C06", "C16", 32, " ", "_CNV.adj.wax"};
inline constexpr SetdataEntry setdata_dye_adj = {"C26", "C36", 32, " ", "_CNV.adj.dye"};

inline constexpr int setdata_wax_count = sizeof(setdata_wax) / sizeof(setdata_wax[0]);
inline constexpr int setdata_dye_count = sizeof(setdata_dye) / sizeof(setdata_dye[0]);

// 1 when the entry is one file per letter.
inline bool setdata_lettered(const SetdataEntry& entry) { return entry.letters[0] != ' '; }

// The part of a file's name after the package (setdata) name: "_" with the
// letter and the suffix for a lettered entry ("_Y.gms.wax"), the suffix
// alone otherwise ("_CNV.pre.wax"). Returns 0 when it does not fit.
inline int setdata_file_part(const SetdataEntry& entry, char letter, char* out, int size) {
  int n = setdata_lettered(entry) ? std::snprintf(out, size, "_%c%s", letter, entry.suffix)
                                  : std::snprintf(out, size, "%s", entry.suffix);
  return n > 0 && n < size;
}

// The load command of an entry: the send prefix and the size as "%04d".
inline void setdata_load_command(const SetdataEntry& entry, char (&out)[8]) {
  std::snprintf(out, sizeof(out), "%.3s%04u", entry.sendPrefix, static_cast<unsigned>(entry.size % 10000));
}

// The largest entry: one buffer of this size serves every file.
#define SETDATA_MAX_SIZE 4360

// Transfer speed values w1, w2, w3, w4, w6, w7, w8 by group (0 photo,
// 1 the other ribbons) and speed 1..5, and the offsets of the big-endian
// 16-bit fields of the transfer file they go to.
inline constexpr WORD setdata_speed_table[2][5][7] = {
    {{300, 350, 400, 1000, 3000, 7000, 8500},
     {350, 430, 600, 1200, 2500, 7000, 8500},
     {400, 600, 800, 1500, 2000, 4800, 8500},
     {700, 750, 850, 1750, 1800, 4800, 8500},
     {800, 850, 950, 1750, 1800, 4800, 8500}},
    {{500, 0, 0, 0, 0, 0, 0},
     {600, 750, 1750, 0, 1800, 8500, 0},
     {700, 1000, 1750, 0, 1800, 8500, 0},
     {800, 1100, 1250, 1750, 1800, 2400, 8500},
     {1000, 1200, 1500, 1750, 1800, 2400, 8500}},
};
inline constexpr int setdata_speed_offsets[7] = {28, 30, 34, 38, 32, 36, 40};
