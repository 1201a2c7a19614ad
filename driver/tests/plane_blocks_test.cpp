// The plane blocks of a page as they go through the byte channel: which
// blocks by ribbon and mode, their headers and their bytes, also while the
// planes are still being processed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "page_image.h"
#include "parallel.h"

namespace {

struct Device {
  PDEV pdev{};
  std::vector<BYTE> buffer;
  PlaneSet planes{};
  Device() : buffer(PAGE_BUFFER_SIZE) {
    fake::reset();
    pdev.PDEVBegin = PDEV_BEG_ID;
    pdev.SizePDEV = sizeof(PDEV);
    pdev.PDEVEnd = PDEV_END_ID;
    pdev.hPrinter = reinterpret_cast<HANDLE>(0x1234);
    init_plane_set(&planes, buffer.data());
    // Each plane its own pattern, so a block carrying the wrong plane shows.
    for (int p = 0; p < 4; ++p)
      for (DWORD i = 0; i < PLANE_SIZE; ++i) planes.plane[p][i] = static_cast<BYTE>(i * (p + 3) + p);
  }
};

// The commands written, in order, checking each block's three writes.
std::vector<std::string> blocks_sent(const Device& d) {
  std::vector<std::string> commands;
  const auto& w = fake::channel.writes;
  EXPECT_EQ(w.size() % 3, 0u);
  for (size_t k = 0; k + 2 < w.size(); k += 3) {
    const std::string command(w[k].begin(), w[k].end());
    commands.push_back(command);
    EXPECT_EQ(w[k + 1], (std::vector<BYTE>{0x00, 0x3F, 0xC0, 0x00})) << "size of " << command;  // 4,177,920
    const int plane = command[2] == '4' ? 3 : command[2] - '0';
    EXPECT_EQ(w[k + 2].size(), PLANE_SIZE);
    EXPECT_TRUE(w[k + 2] == std::vector<BYTE>(d.planes.plane[plane], d.planes.plane[plane] + PLANE_SIZE))
        << command << " carries plane " << plane;
  }
  return commands;
}

}  // namespace

TEST(PlaneBlocks, BlocksByRibbonAndMode) {
  using V = std::vector<std::string>;
  struct Case {
    DWORD ribbon, strongBlack, testPattern;
    V want;
  } cases[] = {
      {0, 0, 0, V{"M009999", "M019999", "M029999"}},             // photo without strong black
      {0, 2, 0, V{"M009999", "M019999", "M029999", "M039999"}},  // photo with strong black
      {0, 0, 1, V{"M009999", "M019999", "M029999", "M039999"}},  // test pattern
      {1, 1, 0, V{"M009999", "M019999", "M029999", "M039999"}},  // colour
      {2, 1, 0, V{"M039999"}},                                   // monochrome: the black plane alone
      {3, 1, 0, V{"M009999", "M019999", "M029999", "M049999"}},  // primer panel
  };
  for (const Case& c : cases) {
    Device d;
    EXPECT_EQ(send_image_data(&d.pdev, &d.planes, PLANE_SIZE, c.ribbon, c.strongBlack, c.testPattern), 1);
    EXPECT_EQ(blocks_sent(d), c.want) << "ribbon " << c.ribbon;
    EXPECT_FALSE(d.pdev.Flags & PDEVF_CANCEL_JOB);
  }
}

TEST(PlaneBlocks, NothingGoesOutForACancelledJobOrABadSize) {
  for (DWORD size : {PLANE_SIZE, 0u, PLANE_SIZE + 1}) {
    Device d;
    if (size == PLANE_SIZE) d.pdev.Flags |= PDEVF_CANCEL_JOB;
    EXPECT_EQ(send_image_data(&d.pdev, &d.planes, size, 1, 1, 0), 0) << size;
    EXPECT_TRUE(fake::channel.writes.empty()) << size;
  }
}

// A short write cancels the job; nothing follows it.
TEST(PlaneBlocks, AFailedWriteStopsTheImage) {
  Device d;
  fake::channel.writeShortBy = 1;
  send_image_data(&d.pdev, &d.planes, PLANE_SIZE, 1, 1, 0);
  EXPECT_TRUE(d.pdev.Flags & PDEVF_CANCEL_JOB);
  EXPECT_EQ(fake::channel.writes.size(), 1u);
}

// Blocks sent while the planes are still being processed: each waits for
// its plane. The planes are written just before their count is published,
// so a block sent early carries the wrong bytes.
TEST(PlaneBlocks, EachBlockWaitsUntilItsPlaneIsProcessed) {
  const struct {
    DWORD ribbon, strongBlack;
    int processedPlanes;  // as rovu_filter: the primer panel is not processed
  } cases[] = {{0, 0, 4}, {1, 1, 4}, {2, 1, 4}, {3, 1, 3}};
  for (const auto& c : cases) {
    Device want;
    EXPECT_EQ(send_image_data(&want.pdev, &want.planes, PLANE_SIZE, c.ribbon, c.strongBlack, 0), 1);
    const auto blocks = fake::channel.writes;
    Device d;
    for (int p = 0; p < c.processedPlanes; ++p) std::memset(d.planes.plane[p], 0xA5, PLANE_SIZE);
    rovu::Progress processed;
    int sent = -1;
    std::thread writer(
        [&] { sent = send_image_data(&d.pdev, &d.planes, PLANE_SIZE, c.ribbon, c.strongBlack, 0, &processed); });
    for (int p = 0; p < c.processedPlanes; ++p) {
      for (DWORD i = 0; i < PLANE_SIZE; ++i) d.planes.plane[p][i] = static_cast<BYTE>(i * (p + 3) + p);
      rovu::publish(processed, p + 1);
    }
    rovu::publish(processed, kAllPlanesProcessed);
    writer.join();
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(fake::channel.writes == blocks) << "ribbon " << c.ribbon;
  }
  // A filter that fails: nothing is sent.
  Device d;
  rovu::Progress failed;
  rovu::publish(failed, kPlanesFailed);
  EXPECT_EQ(send_image_data(&d.pdev, &d.planes, PLANE_SIZE, 1, 1, 0, &failed), 0);
  EXPECT_TRUE(fake::channel.writes.empty());
}
