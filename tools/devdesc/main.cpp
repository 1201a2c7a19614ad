// k72-mkdevdesc: writes the driver data file of the K-72B, the device
// description the driver and the user interface read (little-endian, a
// 256-byte header and the form table behind it).
//   k72-mkdevdesc --out FILE
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Bytes {
 public:
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void i32(int32_t v) { put(static_cast<uint32_t>(v), 4); }
  // A text field of width bytes, always terminated.
  void text(std::string_view s, size_t width) {
    std::string field(width, '\0');
    std::copy_n(s.begin(), std::min(s.size(), width - 1), field.begin());
    data_.insert(data_.end(), field.begin(), field.end());
  }
  void raw(std::string_view s) { data_.insert(data_.end(), s.begin(), s.end()); }
  void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  size_t size() const { return data_.size(); }
  const std::vector<char>& data() const { return data_; }

 private:
  void put(uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::vector<char> data_;
};

struct Form {
  std::string_view name;
  int32_t cx, cy;
};

// The disc page: a 120 mm square printable to its edges, 400 dots per inch.
constexpr int32_t kDeviceSize = 120000;
constexpr uint16_t kDpi = 400;
// The disc forms, printable all over.
constexpr Form kForms[] = {{"CD-R", 120000, 120000}, {"CD-R 8cm", 80000, 80000}};
constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kFormEntrySize = 56;

std::vector<char> build() {
  const uint32_t variable = kFormEntrySize * static_cast<uint32_t>(std::size(kForms));
  Bytes b;
  b.raw("Plot");
  b.u32(0);
  b.u16(0x0100);                                // version
  b.u16(static_cast<uint16_t>(variable));       // size of the variable part
  b.text("Vorn K-72B", 32);                     // device name
  b.i32(kDeviceSize);                           // cx
  b.i32(kDeviceSize);                           // cy
  for (int i = 0; i < 4; ++i) b.i32(0);         // margins
  b.u32(0x0003);                                // raster device, colour
  b.i32(kDpi);                                  // raster resolution x, y
  b.i32(kDpi);
  b.u16(kDpi);                                  // device resolution x, y
  b.u16(kDpi);
  b.u16(0);                                     // 0x54
  b.u16(400);                                   // maximum scale, percent
  b.u16(0);                                     // pens: none on a raster device
  b.u16(999);                                   // maximum copies
  b.u16(0);                                     // 0x5C
  b.u16(1);                                     // print qualities
  b.i32(0);                                     // page limits (forms need not have the device width)
  b.i32(0);
  b.zeros(120);                                 // colour information: the built-in table
  b.i32(0);                                     // halftone pels per inch (none)
  b.i32(7);                                     // halftone pattern size for 400 dpi
  b.u16(0);                                     // first table: none
  b.u16(0);
  b.u32(0);
  b.u16(static_cast<uint16_t>(std::size(kForms)));  // form table
  b.u16(kFormEntrySize);
  b.u32(kHeaderSize);
  b.u16(0);                                     // pen table: none
  b.u16(0);
  b.u32(0);
  if (b.size() != kHeaderSize) return {};
  for (const Form& f : kForms) {
    b.text(f.name, 32);
    b.i32(f.cx);
    b.i32(f.cy);
    for (int i = 0; i < 4; ++i) b.i32(0);
  }
  if (b.size() != kHeaderSize + variable) return {};
  return b.data();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--help") {
      std::cout << "usage: k72-mkdevdesc --out FILE\n"
                   "Writes the K-72B driver data file (device description).\n";
      return 0;
    } else {
      std::cerr << "k72-mkdevdesc: unknown argument " << arg << "\n";
      return 2;
    }
  }
  if (out.empty()) {
    std::cerr << "k72-mkdevdesc: --out FILE is required\n";
    return 2;
  }
  std::vector<char> bytes = build();
  if (bytes.empty()) {
    std::cerr << "k72-mkdevdesc: internal layout error\n";
    return 1;
  }
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
  std::filesystem::path tmp = out;
  tmp += ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
      std::cerr << "k72-mkdevdesc: cannot write " << tmp << "\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::cerr << "k72-mkdevdesc: cannot write " << out << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
