// The setdata transfer on a scripted spooler channel: the blocks of each
// list, the transfer speed written into the transfer file, and files that
// are missing or shorter than their entry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fakes.h"
#include "k72/strings.h"
#include "k72test/temp_root.h"
#include "settings_store.h"
#include "setdata.h"
#include "setdata_table.h"
#include "von.h"

namespace {

namespace fs = std::filesystem;

k72test::TempRoot private_root;
// The operation log (refused files are noted there) goes into the root.
const bool log_in_root = [] {
  std::u16string dir = k72::to_utf16(private_root.path().string() + "/");
  lstrcpynW(logdir, dir.c_str(), MAX_PATH);
  return true;
}();

WORD be16(const std::vector<BYTE>& d, int offset) { return static_cast<WORD>(d[offset] << 8 | d[offset + 1]); }

// A package's Setdata folder: every file of both lists filled with its
// entry's first letter so that the blocks can be told apart.
struct SetdataFolder {
  fs::path dir = private_root.path() / "Setdata";
  std::u16string prefix = k72::to_utf16((dir / "PKG").string());

  SetdataFolder() {
    fs::create_directories(dir);
    auto write = [&](const SetdataEntry* list, int n) {
      for (int e = 0; e < n; ++e)
        for (const char* l = list[e].letters; *l; ++l) {
          std::string name = list[e].letters[0] == ' ' ? std::string("PKG") + list[e].suffix
                                                       : std::string("PKG_") + *l + list[e].suffix;
          std::ofstream(dir / name, std::ios::binary) << std::string(list[e].size, static_cast<char>(0x40 + e));
          if (list[e].letters[0] == ' ') break;
        }
    };
    write(setdata_wax, setdata_wax_count);
    write(setdata_dye, setdata_dye_count);
  }
};

struct Device {
  PDEV pdev{};
  explicit Device(DWORD fwver) {
    fake::reset();
    pdev.PDEVBegin = PDEV_BEG_ID;
    pdev.SizePDEV = sizeof(PDEV);
    pdev.PDEVEnd = PDEV_END_ID;
    pdev.hPrinter = reinterpret_cast<HANDLE>(0x1234);
    pdev.fwver = fwver;
  }
  // The blocks sent: each command with the data write after it.
  std::vector<std::pair<std::string, std::vector<BYTE>>> blocks() const {
    std::vector<std::pair<std::string, std::vector<BYTE>>> out;
    const auto& w = fake::channel.writes;
    for (size_t i = 0; i + 1 < w.size(); i += 2) out.push_back({std::string(w[i].begin(), w[i].end()), w[i + 1]});
    return out;
  }
};

TEST(Setdata, EachListSendsItsBlocksInOrderWithTheirData) {
  SetdataFolder folder;
  for (DWORD ribbon : {0u, 1u, 2u, 3u}) {
    Device d(6000);
    ASSERT_EQ(SuperSuperSetdata(&d.pdev, folder.prefix.c_str(), ribbon, 3), 1) << ribbon;
    auto blocks = d.blocks();
    ASSERT_EQ(fake::channel.writes.size() % 2, 0u);
    EXPECT_EQ(blocks.size(), ribbon == 0 ? 39u : 48u) << ribbon;
    EXPECT_EQ(blocks.front().first, ribbon == 0 ? "C200552" : "C000552");
    EXPECT_EQ(blocks.back().first, ribbon == 0 ? "S020050" : "S100050");
    for (const auto& [command, data] : blocks) {
      EXPECT_EQ(std::to_string(data.size()), std::to_string(std::stoi(command.substr(3))));
      if (command.rfind("C04", 0) == 0 || command.rfind("C24", 0) == 0) {
        EXPECT_EQ(data[0], 0x44);
      }
    }
  }
}

TEST(Setdata, TransferSpeedGoesIntoTheFileOfTheRibbon) {
  SetdataFolder folder;
  struct Case {
    DWORD ribbon, fw, speed;
    const char* patched;          // block that carries the speed
    std::vector<WORD> values;     // at offsets 28, 30, 34, 38, 32, 36, 40
  } cases[] = {
      {1, 6000, 3, "S000050", {700, 1000, 1750, 0, 1800, 8500, 0}},
      {2, 5207, 9, "S000050", {500, 0, 0, 0, 0, 0, 0}},  // outside 1..5 counts as 1
      {0, 6000, 4, "S020050", {700, 750, 850, 1750, 1800, 4800, 8500}},
      {3, 6001, 5, "S100050", {1000, 1200, 1500, 1750, 1800, 2400, 8500}},
  };
  for (const auto& c : cases) {
    Device d(c.fw);
    ASSERT_EQ(SuperSuperSetdata(&d.pdev, folder.prefix.c_str(), c.ribbon, c.speed), 1);
    int found = 0;
    for (const auto& [command, data] : d.blocks()) {
      if (command != c.patched) continue;
      ++found;
      for (int i = 0; i < 7; ++i) EXPECT_EQ(be16(data, setdata_speed_offsets[i]), c.values[i]) << command << " " << i;
    }
    EXPECT_EQ(found, 1) << c.patched;
  }
  // The primer ribbon below firmware 6000: only offset 28, (speed + 1) x 250,
  // and the condition file goes as it is.
  Device d(5300);
  ASSERT_EQ(SuperSuperSetdata(&d.pdev, folder.prefix.c_str(), 3, 2), 1);
  for (const auto& [command, data] : d.blocks()) {
    if (command == "S100050") {
      EXPECT_EQ(be16(data, 28), 750);
      EXPECT_EQ(be16(data, 30), 0x4C4C);
    }
    if (command == "S000050") {
      EXPECT_EQ(data, std::vector<BYTE>(50, 0x4B));
    }
  }
}

TEST(Setdata, MissingOrShortFileStopsTheTransferThere) {
  struct Case {
    const char* file;
    int size;  // -1: removed
    size_t blocksBefore;
  } cases[] = {
      {"PKG_M.tct.wax", -1, 11},   // all .gms and .gmd blocks, then yellow .tct
      {"PKG_C.gmd.wax", 551, 7},   // one byte short: refused, not padded
  };
  for (const auto& c : cases) {
    SetdataFolder folder;
    if (c.size < 0)
      fs::remove(folder.dir / c.file);
    else
      fs::resize_file(folder.dir / c.file, static_cast<uintmax_t>(c.size));
    Device d(6000);
    EXPECT_EQ(SuperSuperSetdata(&d.pdev, folder.prefix.c_str(), 1, 3), 0) << c.file;
    EXPECT_EQ(d.blocks().size(), c.blocksBefore) << c.file;
    EXPECT_EQ(fake::channel.writes.size(), 2 * c.blocksBefore) << c.file;
  }
}

TEST(Setdata, RefusedWriteEndsTheTransfer) {
  SetdataFolder folder;
  Device d(6000);
  fake::channel.writeFails = true;
  EXPECT_EQ(SuperSuperSetdata(&d.pdev, folder.prefix.c_str(), 1, 3), 0);
  EXPECT_LE(fake::channel.writes.size(), 1u);
  EXPECT_TRUE(d.pdev.Flags & PDEVF_CANCEL_JOB);
}

}  // namespace
