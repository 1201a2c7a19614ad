// The conversion-data entries the printer stores: the write code a host loads
// an entry with, the read code it reads it back with, size and variants.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace k72emu {

struct SetdataEntry {
  const char* write;     // 3-character prefix of the load command
  const char* read;      // 3-character prefix of the read-back command
  std::size_t size;      // bytes per variant
  const char* variants;  // one letter per stored variant; "" for a single block
  const char* name;      // file-like name used in the state folder
};

std::span<const SetdataEntry> setdata_entries();
const SetdataEntry* setdata_by_write(std::string_view prefix);
const SetdataEntry* setdata_by_read(std::string_view prefix);
std::size_t variant_count(const SetdataEntry& e);
// Storage key of one variant: "C00_Y", or "C05" for a single block.
std::string setdata_key(const SetdataEntry& e, std::size_t variant);

}  // namespace k72emu
