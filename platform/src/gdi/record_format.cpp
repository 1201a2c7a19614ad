/*
 * Frames the job header and single records as bytes through Builder, with each length written
 * ahead of the data it counts.
 */
#include "record_format.h"

namespace k72::gdi::rec {

std::vector<uint8_t> header(std::span<const uint8_t> devmode) {
  Builder b;
  // A 220-byte devmode gives a header size of 236.
  b.raw(kMagic, 4).u32(kVersion).u32(kHeaderFixed + static_cast<uint32_t>(devmode.size()));
  b.u32(static_cast<uint32_t>(devmode.size())).raw(devmode.data(), devmode.size());
  return std::move(b.bytes());
}

std::vector<uint8_t> record(Type type, std::span<const uint8_t> payload) {
  Builder b;
  b.u32(type).u32(static_cast<uint32_t>(payload.size())).raw(payload.data(), payload.size());
  return std::move(b.bytes());
}

}  // namespace k72::gdi::rec
