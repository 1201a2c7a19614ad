// Builds conversion data files for the tests, byte by byte from the file
// layout, and writes them into a temporary folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rovutest {

// build() turns a FileSpec into one byte vector: a 136-byte header, the table area and, when
// extended is set, a 6272-byte parameter block, with wider fields stored low byte first.
// TempDir::write puts such bytes on disk, and ScopedRoot redirects K72_ROOT while it lives. An
// untouched PlaneSpec describes a one-table screen without shifts and a kernel with a single 1 in
// its centre.
struct PlaneSpec {
  int32_t w = 1, h = 1, col_shift = 0, row_shift = 0, reverse = 0;
  uint8_t kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  uint16_t c = 0, d = 0;
  uint16_t t1[256] = {};
  uint16_t t2[256] = {};
  int16_t t3[256] = {};
};

struct FileSpec {
  PlaneSpec plane[4];
  bool extended = false;
  uint32_t version = 0x10000;
  uint8_t rovu_id = 0;
  uint16_t e = 0, f = 0, g = 0, h = 0;
  std::vector<uint8_t> tables;  // table area; filled with identity tables when empty
};

// Overwrites bytes that must already exist, since the vector is not grown. For example, 0x10000
// becomes 0, 0, 1, 0.
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline std::vector<uint8_t> identity_tables(int count) {
  std::vector<uint8_t> t(256 * static_cast<size_t>(count));
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(i & 255);
  return t;
}

inline std::vector<uint8_t> build(const FileSpec& s) {
  std::vector<uint8_t> tables = s.tables;
  // Without tables of its own a spec gets w * h per plane: screens of 4x2, 16x1, 1x16 and 2x8 need
  // 56 tables, 14336 bytes. The sizes must be sane here, so bad ones are patched in after
  // building.
  if (tables.empty()) {
    int n = 0;
    for (const auto& p : s.plane) n += p.w * p.h;
    tables = identity_tables(n);
  }
  std::vector<uint8_t> b(136, 0);
  b[0] = 'R'; b[1] = 'O'; b[2] = 'V'; b[3] = 'U';
  put32(b, 4, static_cast<uint32_t>(tables.size()));
  for (int p = 0; p < 4; ++p) {
    put32(b, 8 + 8 * p, s.plane[p].w);
    put32(b, 12 + 8 * p, s.plane[p].h);
    put32(b, 40 + 8 * p, s.plane[p].col_shift);
    put32(b, 44 + 8 * p, s.plane[p].row_shift);
    put32(b, 72 + 4 * p, s.plane[p].reverse);
  }
  put32(b, 88, s.extended ? 1 : 0);
  put32(b, 92, s.version);
  b.insert(b.end(), tables.begin(), tables.end());
  if (s.extended) {
    // Kernels, c, d, the identifier and t1 to t3 exist only in this block, so a plain file drops
    // them. Each plane's three tables take 1536 bytes; t3 of plane 3 starts at 5760 and ends
    // exactly at 6272.
    std::vector<uint8_t> pb(6272, 0);
    for (int p = 0; p < 4; ++p) {
      const PlaneSpec& ps = s.plane[p];
      for (int i = 0; i < 9; ++i) pb[9 * p + i] = ps.kernel[i];
      put16(pb, 72 + 2 * p, ps.c);
      put16(pb, 80 + 2 * p, ps.d);
      for (int i = 0; i < 256; ++i) {
        put16(pb, 128 + 1536 * p + 2 * i, ps.t1[i]);
        put16(pb, 640 + 1536 * p + 2 * i, ps.t2[i]);
        put16(pb, 1152 + 1536 * p + 2 * i, static_cast<uint16_t>(ps.t3[i]));
      }
    }
    pb[88] = s.rovu_id;
    put16(pb, 92, s.e);
    put16(pb, 94, s.f);
    put16(pb, 96, s.g);
    put16(pb, 98, s.h);
    b.insert(b.end(), pb.begin(), pb.end());
  }
  return b;
}

// A private temporary folder, removed with its contents at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "k72rovu-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = (path / name).string();
    FILE* f = fopen(p.c_str(), "wb");
    if (f) {
      if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return p;
  }
};

// Points the platform root at `dir` for the lifetime of the object.
struct ScopedRoot {
  std::string saved;
  bool had;
  explicit ScopedRoot(const std::filesystem::path& dir) {
    const char* old = getenv("K72_ROOT");
    // Kept apart from the value, so that a variable set to an empty string is not later mistaken
    // for an unset one.
    had = old != nullptr;
    if (had) saved = old;
    setenv("K72_ROOT", dir.c_str(), 1);
  }
  ~ScopedRoot() {
    if (had)
      setenv("K72_ROOT", saved.c_str(), 1);
    else
      unsetenv("K72_ROOT");
  }
};

}  // namespace rovutest
