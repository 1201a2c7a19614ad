// The printer's setdata files of both ribbon groups: the entries the driver
// sends before a page and the setdata tool loads, and their contents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colourpack {

struct SetdataEntry {
  std::string_view kind;     // three-letter tag written into the file
  std::size_t size;          // bytes
  std::string_view letters;  // one file per letter; " " for a single file
  std::string_view suffix;   // ".gms" or "_CNV.pre"; the group's ending follows
};

// One row list, shared by both groups: the photo group ("dye") drops the
// primer letter P and the primer transfer file.
const std::vector<SetdataEntry>& setdata_entries();

struct SetdataFile {
  std::string name;  // e.g. 20070417B00_Y.gms.wax
  std::vector<std::uint8_t> data;
};

// Every setdata file of the package; `photo` selects the ".dye" group.
std::vector<SetdataFile> setdata_files(std::string_view package, bool photo);

}  // namespace colourpack
