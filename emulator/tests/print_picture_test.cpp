// A print of four planes becomes a picture of the disc.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "render_png.h"
#include "state_store.h"

namespace k72emu::test {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<uint8_t, 3> at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture read_png(const fs::path& file) {
  Picture pic;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return pic;
  img.format = PNG_FORMAT_RGB;
  pic.rgb.resize(PNG_IMAGE_SIZE(img));
  if (png_image_finish_read(&img, nullptr, pic.rgb.data(), 0, nullptr)) {
    pic.width = static_cast<int>(img.width);
    pic.height = static_cast<int>(img.height);
  }
  return pic;
}

// Quadrant planes: yellow left half, cyan top half, magenta a band, black a
// square - so the picture shows which plane went where.
std::vector<uint8_t> plane(int which) {
  std::vector<uint8_t> p(kPlaneBytes, 0);
  for (int y = 0; y < 2048; ++y)
    for (int x = 0; x < 2040; ++x) {
      bool on = which == 0   ? x < 1020
                : which == 1 ? (y > 1500 && y < 1700)
                : which == 2 ? y < 1024
                             : (x > 1300 && x < 1500 && y > 1100 && y < 1300);
      p[static_cast<std::size_t>(y) * 2040 + x] = on ? 255 : 0;
    }
  return p;
}

TEST(EmulatorPrintPicture, FourPlanesBecomeAPictureOfTheDisc) {
  const fs::path dir = fs::temp_directory_path() / ("k72emu-print-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    StateStore store(dir, false);
    Printer p(load_state(dir), {}, &store);
    store.attach(&p.state());
    p.connect(0);
    p.receive(kImageSize, 0);
    for (int i = 0; i < 4; ++i) {
      auto block = cat({bytes("M0" + std::to_string(i) + "9999"), be32(kPlaneBytes), plane(i)});
      p.receive(block, 0);
    }
    p.receive(cat({bytes("M100002"), {0xEE, 0x82}}), 1000);
    EXPECT_EQ(p.refusal(), 0);
  }
  Picture pic = read_png(dir / "prints" / "0001.png");
  ASSERT_EQ(pic.width, 2040);
  ASSERT_EQ(pic.height, 2048);
  using RGB = std::array<uint8_t, 3>;
  EXPECT_EQ(pic.at(600, 700), (RGB{0, 255, 0}));      // yellow + cyan
  EXPECT_EQ(pic.at(1400, 700), (RGB{0, 255, 255}));   // cyan
  EXPECT_EQ(pic.at(600, 1300), (RGB{255, 255, 0}));   // yellow
  EXPECT_EQ(pic.at(1200, 1300), (RGB{255, 255, 255}));  // no ink: white disc
  EXPECT_EQ(pic.at(1020, 1600), (RGB{255, 0, 255}));  // magenta band
  EXPECT_EQ(pic.at(1400, 1200), (RGB{0, 0, 0}));      // black square
  EXPECT_EQ(pic.at(1020, 1024), pic.at(5, 5));        // hole shows the background
  EXPECT_EQ(pic.at(1020 + 300, 2040), pic.at(5, 5));  // off the disc
  // The outline: darker than both the disc and the background.
  EXPECT_LT(pic.at(1020 + 944, 1024)[0], pic.at(5, 5)[0]);
  EXPECT_LT(pic.at(1020 + 119, 1024)[0], pic.at(5, 5)[0]);
  fs::remove_all(dir);
}

TEST(EmulatorPrintPicture, APrintNeverWritesOverAnEarlierPicture) {
  // An emulator killed after writing picture 3 but before keeping its
  // counter: the state still says 1.
  const fs::path dir = fs::temp_directory_path() / ("k72emu-count-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "prints");
  for (const char* name : {"0001.png", "0002.png", "0003.png"}) std::ofstream(dir / "prints" / name).flush();
  {
    StateStore store(dir, false);
    PrinterState state = load_state(dir);
    state.prints_rendered = 1;
    store.attach(&state);
    store.save_all();
  }
  {
    StateStore store(dir, false);
    Printer p(load_state(dir), {}, &store);
    store.attach(&p.state());
    p.connect(0);
    p.receive(kImageSize, 0);
    for (int i = 0; i < 4; ++i) p.receive(cat({bytes("M0" + std::to_string(i) + "9999"), be32(kPlaneBytes), plane(i)}), 0);
    p.receive(cat({bytes("M100002"), {0xEE, 0x82}}), 1000);
    EXPECT_EQ(p.refusal(), 0);
    // Kept with the print, not only when the emulator ends.
    EXPECT_EQ(load_state(dir).prints_rendered, 4u);
  }
  EXPECT_EQ(fs::file_size(dir / "prints" / "0003.png"), 0u);
  EXPECT_GT(fs::file_size(dir / "prints" / "0004.png"), 0u);
  fs::remove_all(dir);
}

TEST(EmulatorPrintPicture, SmallDiscIsDrawnSmaller) {
  PrintedImage img;
  img.small_disc = true;
  std::vector<uint8_t> rgb = composite_print(img);
  auto grey = [&](int x, int y) { return rgb[(static_cast<std::size_t>(y) * 2040 + x) * 3]; };
  EXPECT_EQ(grey(1020 + 800, 1024), grey(5, 5));  // beyond 40 mm: off the disc
  EXPECT_EQ(grey(1020 + 500, 1024), 255);
}

}  // namespace
}  // namespace k72emu::test
