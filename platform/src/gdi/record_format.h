// The recorded job: what an application's device context writes into its
// print job, and the spooler reads back to play through the driver.
//
// Little-endian throughout. A stream is
//   header:  "K72M", u32 version (1), u32 header size (16 + devmode size),
//            u32 devmode size, then the devmode (public part and private
//            part, as the application's device context used it; may be 0)
//   records: u32 type, u32 payload size, payload
// and ends with exactly one EndDoc record. Pages are StartPage ... EndPage;
// drawing records lie inside pages; escapes may come anywhere before EndDoc
// and are played in order. Payloads (i32 unless said otherwise):
//   StretchDib  x_dest y_dest w_dest h_dest x_src y_src w_src h_src,
//               u32 stretch mode, BITMAPINFOHEADER (40 bytes), the rows
//               (stride x |biHeight| bytes)
//   FillRect    left top right bottom, u32 COLORREF
//   Escape      u32 escape number, input bytes
//   Text        x y, u32 COLORREF, background mode, u32 background COLORREF,
//               LOGFONTW (92 bytes, height resolved), UTF-16LE characters
//   StartPage, EndPage, EndDoc: empty
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "win/windef.h"

namespace k72::gdi::rec {

inline constexpr char kMagic[4] = {'K', '7', '2', 'M'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kHeaderFixed = 16;
inline constexpr uint32_t kMaxDevmode = 220 + 0xFFFF;
inline constexpr uint32_t kMaxPayload = 256u << 20;
inline constexpr uint32_t kStretchDibFixed = 4 * 9 + 40;
inline constexpr uint32_t kFillRectSize = 20;
inline constexpr uint32_t kTextFixed = 20 + 92;
inline constexpr uint32_t kMaxTextChars = 0xFFFF;

enum Type : uint32_t {
  kStartPage = 1,
  kEndPage = 2,
  kStretchDib = 3,
  kFillRect = 4,
  kEscape = 5,
  kEndDoc = 6,
  kText = 7,
};

// Builds records into bytes.
class Builder {
 public:
  Builder& u32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
  }
  Builder& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Builder& raw(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t read_i32(const uint8_t* p) { return static_cast<int32_t>(read_u32(p)); }

std::vector<uint8_t> header(std::span<const uint8_t> devmode);
std::vector<uint8_t> record(Type type, std::span<const uint8_t> payload);

}  // namespace k72::gdi::rec
