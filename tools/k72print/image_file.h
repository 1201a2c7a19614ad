// PNG and JPEG files decoded into 24-bit device-independent bitmaps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace k72print {

// A top-down 24-bit BGR bitmap whose rows are padded to four bytes, as
// StretchDIBits takes it.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;
  std::vector<uint8_t> bits;
};

// The row stride of a 24-bit bitmap of that width.
size_t dib_row_bytes(int32_t width);

// Reads a PNG or JPEG file (told apart by their signatures). Transparent
// pixels are laid onto white. Empty with *error set for a file that cannot
// be read, is of another kind, is damaged or too large.
std::optional<Image> load_image(const std::filesystem::path& path, std::string* error);

// Reads only the header: the kind, the sizes and the size limit, as
// load_image checks them, with bits left empty. Damage past the header
// shows only when the image is loaded.
std::optional<Image> probe_image(const std::filesystem::path& path, std::string* error);

}  // namespace k72print
