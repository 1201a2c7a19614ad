// Writes a few conversion data files that the reader takes, as start inputs
// for rovu_fuzz: the plain layout and the extended one in both versions,
// with planes of different sizes and shifts.
//   rovu_fuzz_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "rovu_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rovu_fuzz_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const struct {
    bool extended;
    uint32_t version;
    int size;
  } kinds[] = {{false, 0x10000, 1}, {false, 0x10000, 3}, {true, 0x10000, 2}, {true, 0x20000, 1}, {true, 0x20000, 4}};
  int n = 0;
  for (const auto& k : kinds) {
    rovutest::FileSpec s;
    s.extended = k.extended;
    s.version = k.version;
    for (int p = 0; p < 4; ++p) {
      rovutest::PlaneSpec& plane = s.plane[p];
      plane.w = k.size;
      plane.h = 1 + (k.size + p) % 4;
      plane.col_shift = p % 3;
      plane.row_shift = (p + 1) % 3;
      plane.reverse = p % 2;
      plane.c = static_cast<uint16_t>(100 * (p + 1));
      plane.d = static_cast<uint16_t>(8 * p);
      for (int i = 0; i < 256; ++i) {
        plane.t1[i] = static_cast<uint16_t>(i * 4);
        plane.t2[i] = static_cast<uint16_t>(1024 - i);
        plane.t3[i] = static_cast<int16_t>(i - 128);
      }
    }
    s.e = 10;
    s.f = 20;
    const std::vector<uint8_t> bytes = rovutest::build(s);
    const std::filesystem::path file = dir / ("seed" + std::to_string(n++) + ".rovu");
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  std::printf("%d conversion data files in %s\n", n, dir.c_str());
  return 0;
}
