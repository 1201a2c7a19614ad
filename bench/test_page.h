// A synthetic photo-like page for the benchmarks: sky gradient, hills,
// skin-toned and saturated discs, fine texture noise and hard edges.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline constexpr int page_width = 2040;
inline constexpr int page_rows = 2048;

// Blue, green, red bytes, rows without padding.
std::vector<std::uint8_t> make_bgr_page(int width = page_width, int rows = page_rows);

// Writes the page as an 8-bit RGB TIFF; false with `error` set on failure.
bool write_rgb_tiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& bgr, int width, int rows,
                    std::string& error);

}  // namespace bench
