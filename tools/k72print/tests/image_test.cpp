// Decoding of the print command's images and their placement on the page.
#include <gtest/gtest.h>

#include <fstream>

#include "image_file.h"
#include "placement.h"
#include "test_images.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps parallel runs of the program apart. Within one process every instance has
// the same path, so two must not live at once: the first to go would delete the other's files.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("k72print-test-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(K72PrintImage, PngDecodesExactlyIntoPaddedRows) {
  TempDir dir;
  const int w = 5, h = 3;  // 15 bytes a row: padded to 16
  auto px = k72print_test::pattern_bgr(w, h);
  ASSERT_TRUE(k72print_test::write_png(dir.path / "a.png", w, h, px));
  std::string error;
  auto image = k72print::load_image(dir.path / "a.png", &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, w);
  EXPECT_EQ(image->height, h);
  ASSERT_EQ(image->stride, 16u);
  // The source rows are packed and the decoded ones padded: row 2 starts at byte 30 in px and at
  // byte 32 in bits. Only the 15 pixel bytes of each row are compared, not the padding.
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 3; ++i) ASSERT_EQ(image->bits[y * 16 + i], px[(y * w) * 3 + i]) << y << " " << i;
}

TEST(K72PrintImage, TransparencyLiesOnWhite) {
  TempDir dir;
  // Opaque red, fully transparent black, half-transparent blue.
  std::vector<uint8_t> px = {0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 128};
  ASSERT_TRUE(k72print_test::write_png(dir.path / "t.png", 3, 1, px, true));
  std::string error;
  auto image = k72print::load_image(dir.path / "t.png", &error);
  ASSERT_TRUE(image) << error;
  // The first two pixels in BGR order: red unchanged, then white where the transparent black was.
  EXPECT_EQ(std::vector<uint8_t>(image->bits.begin(), image->bits.begin() + 6),
            (std::vector<uint8_t>{0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(image->bits[6], 255);  // blue stays; green and red lie between none and white
  // Mixing the stored values at alpha 128 gives 255 * 127 / 255 = 127. The wide bounds also accept
  // a blend that allows for gamma.
  EXPECT_GT(image->bits[7], 64);
  EXPECT_LT(image->bits[7], 250);
  EXPECT_EQ(image->bits[7], image->bits[8]);
}

TEST(K72PrintImage, JpegDecodes) {
  TempDir dir;
  const int w = 16, h = 8;
  std::vector<uint8_t> px(w * h * 3);
  // One flat colour, so that lossy compression hardly moves it and a tolerance of 4 is enough. The
  // three channels differ widely, so swapped blue and red would fail.
  for (size_t i = 0; i < px.size(); i += 3) px[i] = 200, px[i + 1] = 100, px[i + 2] = 50;
  ASSERT_TRUE(k72print_test::write_jpeg(dir.path / "a.jpg", w, h, px));
  std::string error;
  auto image = k72print::load_image(dir.path / "a.jpg", &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, w);
  EXPECT_EQ(image->height, h);
  EXPECT_NEAR(image->bits[0], 200, 4);
  EXPECT_NEAR(image->bits[1], 100, 4);
  EXPECT_NEAR(image->bits[2], 50, 4);
}

TEST(K72PrintImage, BadFilesAreRefused) {
  TempDir dir;
  auto px = k72print_test::pattern_bgr(64, 64);
  ASSERT_TRUE(k72print_test::write_png(dir.path / "good.png", 64, 64, px));
  ASSERT_TRUE(k72print_test::write_jpeg(dir.path / "good.jpg", 64, 64, px));
  // Writes the first keep bytes of one file as another, for files that break off early.
  auto cut = [&](const char* from, const char* to, size_t keep) {
    std::ifstream in(dir.path / from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir.path / to, std::ios::binary) << bytes.substr(0, keep);
  };
  cut("good.png", "short.png", 200);
  cut("good.jpg", "short.jpg", 400);
  // Eight bytes are just the PNG signature, so not even the image size can be read.
  cut("good.png", "header.png", 8);
  std::ofstream(dir.path / "text.png") << "not an image at all";
  std::ofstream(dir.path / "empty.jpg");
  {
    // A PNG whose image data is damaged after a valid header.
    std::ifstream in(dir.path / "good.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The signature and the IHDR chunk take 8 + 25 = 33 bytes, so starting at 60 leaves the size
    // readable and probe_image still succeeds below. XOR with a nonzero value changes each byte it
    // touches.
    for (size_t i = 60; i < bytes.size() - 20; i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    std::ofstream(dir.path / "damaged.png", std::ios::binary) << bytes;
  }
  for (const char* name : {"short.png", "short.jpg", "header.png", "text.png", "empty.jpg", "damaged.png",
                           "missing.png"}) {
    // Fresh for each file, so a message left by the previous one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(k72print::load_image(dir.path / name, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  // The header alone: its sizes without the pixels; damage past the header
  // shows only when the image is loaded.
  for (const char* name : {"good.png", "good.jpg", "damaged.png"}) {
    std::string error;
    auto sizes = k72print::probe_image(dir.path / name, &error);
    ASSERT_TRUE(sizes) << name << ": " << error;
    EXPECT_EQ(sizes->width, 64) << name;
    EXPECT_EQ(sizes->height, 64) << name;
    EXPECT_TRUE(sizes->bits.empty()) << name;
  }
  // Unlike damaged.png, these have no readable header, so probing alone must refuse them.
  for (const char* name : {"header.png", "text.png", "empty.jpg", "missing.png"}) {
    std::string error;
    EXPECT_FALSE(k72print::probe_image(dir.path / name, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST(K72PrintPlacement, FillOrKeepTheProportionsCentred) {
  using k72print::Rect;
  // With keep set, the longer side fills the page and the other is rounded and centred. For
  // 640x480 on 1890 the height is 1890 * 480 / 640 = 1417.5, so 1418, and the offset is (1890 -
  // 1418) / 2 = 236. For 10000x1 the height would be 0.189 and is raised to 1, with the offset
  // 1889 / 2 cut to 944.
  struct Case {
    int iw, ih, pw, ph;
    bool keep;
    Rect expected;
  } cases[] = {
      {640, 480, 1890, 1890, false, {0, 0, 1890, 1890}},
      {640, 480, 1890, 1890, true, {0, 236, 1890, 1418}},   // landscape: full width
      {480, 640, 1890, 1890, true, {236, 0, 1418, 1890}},   // portrait: full height
      {100, 100, 1890, 1890, true, {0, 0, 1890, 1890}},
      {10000, 1, 1890, 1890, true, {0, 944, 1890, 1}},      // never narrower than one pixel
  };
  for (const Case& c : cases)
    EXPECT_EQ(k72print::place_image(c.iw, c.ih, c.pw, c.ph, c.keep), c.expected) << c.iw << "x" << c.ih;
}

}  // namespace
