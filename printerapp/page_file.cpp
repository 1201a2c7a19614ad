/*
 * Writes and reads pages as a 12-byte head followed by the raw rows, padding included. The row
 * length is not stored: read_page() works it out from the width, so both sides must use the same
 * dib_row_bytes().
 */
#include "page_file.h"

#include <cstdint>
#include <cstring>

namespace k72app {

namespace {

constexpr char kMagic[4] = {'K', '7', '2', 'P'};

// Shifts make the byte order independent of the host: 1200 (0x4B0) is stored as B0 04 00 00.
void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_u32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool write_page(std::FILE* file, const k72print::Image& page) {
  unsigned char head[12];
  std::memcpy(head, kMagic, 4);
  put_u32(head + 4, static_cast<uint32_t>(page.width));
  put_u32(head + 8, static_cast<uint32_t>(page.height));
  return std::fwrite(head, 1, sizeof head, file) == sizeof head &&
         std::fwrite(page.bits.data(), 1, page.bits.size(), file) == page.bits.size();
}

bool read_page(std::FILE* file, int width, int height, k72print::Image* page, std::string* error) {
  error->clear();
  unsigned char head[12];
  const size_t got = std::fread(head, 1, sizeof head, file);
  // Nothing read at the end of the file is the normal end, so error stays empty; a partial head
  // counts as damage below.
  if (got == 0 && std::feof(file)) return false;
  if (got != sizeof head || std::memcmp(head, kMagic, 4) != 0) {
    *error = "the rendered pages are damaged";
    return false;
  }
  // Compared before the buffer is sized, so the allocation follows the caller's size and not the
  // file's.
  if (get_u32(head + 4) != static_cast<uint32_t>(width) || get_u32(head + 8) != static_cast<uint32_t>(height)) {
    *error = "a rendered page has the wrong size";
    return false;
  }
  page->width = width;
  page->height = height;
  page->stride = k72print::dib_row_bytes(width);
  page->bits.resize(page->stride * static_cast<size_t>(height));
  if (std::fread(page->bits.data(), 1, page->bits.size(), file) != page->bits.size()) {
    *error = "the rendered pages are cut short";
    return false;
  }
  return true;
}

}  // namespace k72app
