// FILEVERSION.txt, the click areas and bitmap 133.
#include <cstring>

#include "k72/strings.h"
#include "k72_launcher.h"

extern const unsigned char kLauncherBitmap[];
extern const size_t kLauncherBitmapSize;

namespace {

struct Area {
  ClickArea area;
  int x0, x1, y0, y1;  // exclusive bounds
};
constexpr Area kAreas[] = {
    {ClickArea::LabelEditor, 455, 636, 110, 130},
    {ClickArea::DriverSetup, 455, 636, 150, 170},
    {ClickArea::Close, 455, 636, 390, 410},
};

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

VersionText parse_version_text(const std::string& raw) {
  std::string bytes = raw.substr(0, kVersionBytes);
  if (size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  VersionText v;
  size_t open = bytes.find('(');
  std::string version;
  if (open == std::string::npos) {
    version = bytes.substr(0, bytes.find(')'));
  } else {
    v.title = k72::to_utf16(bytes.substr(0, open));
    size_t close = bytes.find(')', open + 1);
    version = bytes.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  while (!version.empty() && (version.back() == '\r' || version.back() == '\n')) version.pop_back();
  size_t us = version.find('_');
  v.line1 = k72::to_utf16(version.substr(0, us));
  if (us != std::string::npos) v.line2 = k72::to_utf16(version.substr(us + 1));
  return v;
}

bool read_version_text(VersionText& out) {
  HANDLE f = CreateFileW(u"FILEVERSION.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buf[kVersionBytes];
  DWORD got = 0;
  BOOL ok = ReadFile(f, buf, sizeof buf, &got, nullptr);
  CloseHandle(f);
  if (!ok) return false;
  out = parse_version_text(std::string(buf, got));
  return true;
}

ClickArea click_area(int x, int y) {
  for (const Area& a : kAreas)
    if (x > a.x0 && x < a.x1 && y > a.y0 && y < a.y1) return a.area;
  return ClickArea::None;
}

bool decode_bmp8(const uint8_t* d, size_t size, Picture& out) {
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t offset = le32(d + 10), header = le32(d + 14);
  int32_t width = static_cast<int32_t>(le32(d + 18)), height = static_cast<int32_t>(le32(d + 22));
  if (header < 40 || le16(d + 26) != 1 || le16(d + 28) != 8 || le32(d + 30) != 0) return false;
  if (width <= 0 || width > 4096 || height == 0 || height < -4096 || height > 4096) return false;
  uint32_t colours = le32(d + 46);
  if (colours == 0) colours = 256;
  if (colours > 256 || 14 + static_cast<size_t>(header) + colours * 4 > size) return false;
  const uint8_t* palette = d + 14 + header;
  bool bottom_up = height > 0;
  int rows = bottom_up ? height : -height;
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (offset > size || stride * rows > size - offset) return false;
  out.width = width;
  out.height = rows;
  out.bgr.assign(static_cast<size_t>(width) * rows * 3, 0);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = d + offset + stride * (bottom_up ? rows - 1 - y : y);
    uint8_t* dst = out.bgr.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      uint8_t i = src[x] < colours ? src[x] : 0;
      std::memcpy(dst + x * 3, palette + i * 4, 3);
    }
  }
  return true;
}

const Picture& launcher_picture() {
  static const Picture picture = [] {
    Picture p;
    decode_bmp8(kLauncherBitmap, kLauncherBitmapSize, p);
    return p;
  }();
  return picture;
}
