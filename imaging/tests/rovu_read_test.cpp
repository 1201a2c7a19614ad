// Reading conversion data: refused files, the version and identifier
// answers, and the head coefficient rules.
#include <gtest/gtest.h>

#include <functional>

#include "k72rovu.h"
#include "log_capture.h"
#include "rovu_builder.h"

using rovutest::FileSpec;

namespace {

// The tests write built files to disk, read them with ROVU_ReadROVU and check its answer (0, -2
// for an absent file, -22 for a refused one) and what the library reports afterwards. The ROVU_
// calls take no handle, so loaded data and geometry are shared state, which the fixture sets up
// and clears around each test. Several cases rely on the screens built here, 8, 16, 16 and 16
// tables, and on the identifier 0x5A.
FileSpec small_file(bool extended) {
  FileSpec s;
  s.extended = extended;
  s.rovu_id = 0x5A;
  s.plane[0].w = 4;
  s.plane[0].h = 2;
  s.plane[1].w = 16;
  s.plane[2].h = 16;
  s.plane[3].w = 2;
  s.plane[3].h = 8;
  return s;
}

// A plane read back unchanged means no conversion data is in force.
bool nothing_in_force() {
  // ROVU_ProcessOnePlane is given no size, so this buffer has to match the 8 x 4 geometry from
  // SetUp.
  std::vector<BYTE> plane(8 * 4, 77);
  for (int p = 0; p < 4; ++p) ROVU_ProcessOnePlane(p, plane.data());
  bool unchanged = true;
  for (BYTE b : plane) unchanged &= b == 77;
  return unchanged && ROVU_GetWPDMID() == 0 && ROVU_GetROVUFileVersion() == 0;
}

class RovuRead : public testing::Test {
 protected:
  void SetUp() override { ROVU_SetGeom(8, 4); }
  void TearDown() override {
    ROVU_FreeResource();
    // The geometry outlives ROVU_FreeResource's caller, so it is set again here rather than left
    // at a test's own value.
    ROVU_SetGeom(2040, 2048);
  }
  rovutest::TempDir dir;
};

TEST_F(RovuRead, BrokenFilesAreRefusedAndLeaveNothingBehind) {
  using Bytes = std::vector<uint8_t>;
  const Bytes good = rovutest::build(small_file(true));
  // The header plus 56 tables of 256 bytes, which is 14472; one byte less cuts into the last
  // table.
  const size_t tables_end = 136 + 256 * (8 + 16 + 16 + 16);
  // Changes a copy, so each case starts from the same good file.
  auto with = [&](std::function<void(Bytes&)> change) {
    Bytes b = good;
    change(b);
    return b;
  };
  // Header offsets pick the plane: 8 and 12 are width and height of plane 0, 8 + 8 is the width of
  // plane 1 and 12 + 24 the height of plane 3. The 4 x 5 screen has 20 tables, although neither
  // side exceeds 16.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"foreign magic", with([](Bytes& b) { b[0] = 'X'; })},
      {"135 bytes", Bytes(good.begin(), good.begin() + 135)},
      {"empty", Bytes()},
      {"table area past the end", Bytes(good.begin(), good.begin() + tables_end - 1)},
      {"table size negative", with([](Bytes& b) { rovutest::put32(b, 4, 0x80000000u); })},
      {"parameter block cut", Bytes(good.begin(), good.end() - 1)},
      {"screen of 17 tables", with([](Bytes& b) { rovutest::put32(b, 8, 17); })},
      {"screen of 0 columns", with([](Bytes& b) { rovutest::put32(b, 8 + 8, 0); })},
      {"screen of negative rows", with([](Bytes& b) { rovutest::put32(b, 12 + 24, -2); })},
      {"screen of 4 x 5 tables", with([](Bytes& b) { rovutest::put32(b, 12, 5); })},
      {"more tables than the area holds",
       with([](Bytes& b) { rovutest::put32(b, 4, 256 * 55); })},
      {"rows x columns overflowing", with([](Bytes& b) {
         // The product is 2 to the power 32, which wraps to 0 in 32 bits, so a check of the
         // wrapped product alone would miss it.
         rovutest::put32(b, 8, 0x10000);
         rovutest::put32(b, 12, 0x10000);
       })},
  };
  for (const auto& c : cases) {
    // A good file is loaded first, so the check below shows that a refused read also drops earlier
    // data. The temporary folder lives until the end of this statement, long enough for the read.
    ASSERT_EQ(ROVU_ReadROVU(rovutest::TempDir().write("x.rovu", good).c_str()), 0);
    EXPECT_EQ(ROVU_ReadROVU(dir.write("bad.rovu", c.bytes).c_str()), -22) << c.what;
    EXPECT_TRUE(nothing_in_force()) << c.what;
  }
  EXPECT_EQ(ROVU_ReadROVU((dir.path / "absent.rovu").c_str()), -2);
  EXPECT_EQ(ROVU_ReadROVU(dir.path.c_str()), -22);  // a folder
  EXPECT_TRUE(nothing_in_force());
}

TEST_F(RovuRead, VersionAndIdentifier) {
  const struct {
    bool extended;
    uint32_t version;
    uint32_t answer;
    int id;
  } cases[] = {
      {true, 0x00000005, 0x10000, 0x5A},  // a zero high half reads as 0x10000
      {true, 0x00020001, 0x20001, 0x5A},
      {false, 0x00000005, 0x00000005, 0},  // no parameter block: no identifier
      {false, 0x00020000, 0x00020000, 0},
  };
  // The reads follow one another without ROVU_FreeResource, so the plain files after the extended
  // ones would show a stale identifier.
  for (const auto& c : cases) {
    FileSpec s = small_file(c.extended);
    s.version = c.version;
    ASSERT_EQ(ROVU_ReadROVU(dir.write("v.rovu", rovutest::build(s)).c_str()), 0);
    EXPECT_EQ(ROVU_GetROVUFileVersion(), c.answer);
    EXPECT_EQ(ROVU_GetWPDMID(), c.id);
  }
  std::u16string setdata = ROVU_GetSupportedSetdata();
  EXPECT_EQ(setdata, u"20080520C02");
}

TEST_F(RovuRead, WindowsPathsMapIntoThePlatformRoot) {
  rovutest::ScopedRoot in_root(dir.path);
  // TempDir::write creates no folders, so the one standing for drive C must exist first.
  std::filesystem::create_directories(dir.path / "C" / "Pack");
  dir.write("C/Pack/data.rovu", rovutest::build(small_file(true)));
  EXPECT_EQ(ROVU_ReadROVU("C:\\Pack\\data.rovu"), 0);
  EXPECT_EQ(ROVU_GetWPDMID(), 0x5A);
  EXPECT_EQ(ROVU_ReadROVU("C:\\Pack\\missing.rovu"), -2);
}

TEST_F(RovuRead, BadGeometryIsRefused) {
  const std::string path = dir.write("g.rovu", rovutest::build(small_file(true)));
  // The last pair multiplies to 2 to the power 32, beyond a 32-bit int. The refusal is expected
  // from the read, not from ROVU_SetGeom.
  for (auto [x, y] : {std::pair{0, 4}, {8, -1}, {65536, 65536}}) {
    ROVU_SetGeom(x, y);
    EXPECT_EQ(ROVU_ReadROVU(path.c_str()), -22) << x << "x" << y;
  }
  ROVU_SetGeom(3000, 2);  // wider than the printer raster: buffers follow the width
  EXPECT_EQ(ROVU_ReadROVU(path.c_str()), 0);
  std::vector<BYTE> plane(3000 * 2, 9);
  for (int p = 0; p < 4; ++p) ROVU_ProcessOnePlane(p, plane.data());
}

TEST_F(RovuRead, HeadCoefficientFollowsRankAndFileOut) {
  rovutest::capture_logs();
  const std::string path = dir.write("h.rovu", rovutest::build(small_file(true)));
  // Rank 5 shows the rule: 34 with the rank alone, 70 after file-out 0 and 36 after file-out 1.
  // Rank 7 gives 70 although its neighbours 6 and 8 give 34.
  const struct {
    int rank;
    int fileout;  // -1: ROVU_SetFlagFileout not called
    int per_mille;
  } cases[] = {{5, -1, 34}, {6, -1, 34}, {7, -1, 70}, {8, -1, 34}, {15, -1, 34}, {0, -1, 70}, {4, -1, 70},
               {16, -1, 70}, {5, 0, 70}, {5, 1, 36}, {9, 1, 36}, {0, 0, 70}};
  for (const auto& c : cases) {
    ASSERT_EQ(ROVU_ReadROVU(path.c_str()), 0);
    ROVU_SetHeadRank(c.rank);
    // Must follow ROVU_SetHeadRank, as the expected value is the one after both calls.
    if (c.fileout >= 0) ROVU_SetFlagFileout(c.fileout);
    EXPECT_EQ(rovutest::logged("head_rank_coef (1/1000):"), std::to_string(c.per_mille))
        << "rank " << c.rank << " fileout " << c.fileout;
  }
}

}  // namespace
