// Profile conversion against Little CMS called directly, and the failures
// of a missing or foreign Little CMS library and of a missing profile.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "k72rovu.h"
#include "log_capture.h"
#include "rovu_builder.h"

namespace fs = std::filesystem;
using rovutest::logged;

namespace {

const char* kProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string library_of(const void* symbol) {
  Dl_info info{};
  return dladdr(symbol, &info) && info.dli_fname ? fs::canonical(info.dli_fname).string() : "";
}

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProfile)) GTEST_SKIP() << "no CMYK profile installed";
    fs::create_symlink(kProfile, dir.path / "printer.icc");
    rovutest::capture_logs();
    std::mt19937 rng(5);
    for (auto& b : input) b = static_cast<BYTE>(rng());
    // A grey ramp in the first row, dark greys in the second (where black
    // point compensation shows).
    for (int x = 0; x < kW; ++x) {
      input[3 * x] = input[3 * x + 1] = input[3 * x + 2] = static_cast<BYTE>(x * 17);
      BYTE* dark = &input[3 * (kW + x)];
      dark[0] = dark[1] = dark[2] = static_cast<BYTE>(x * 3);
    }
  }
  void link_lcms(const std::string& target) { fs::create_symlink(target, dir.path / "lcms.dll"); }
  std::string profile() const { return (dir.path / "printer.icc").string(); }

  std::vector<BYTE> direct(int intent, uint32_t flags, const char* with = kProfile) const {
    cmsHPROFILE out = cmsOpenProfileFromFile(with, "r");
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_CMYK_8, intent, flags);
    std::vector<BYTE> res(4 * kW * kH);
    cmsDoTransform(t, input.data(), res.data(), kW * kH);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return res;
  }

  static constexpr int kW = 16, kH = 5;
  rovutest::TempDir dir;
  std::vector<BYTE> input = std::vector<BYTE>(3 * kW * kH);
};

TEST_F(ProfileTest, IntentsMatchLittleCmsWithTheSameIntentAndFlags) {
  link_lcms(library_of(reinterpret_cast<void*>(&cmsCreateTransform)));
  const auto perceptual = direct(INTENT_PERCEPTUAL, 0);
  const auto relative_bpc = direct(INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
  const auto saturation = direct(INTENT_SATURATION, 0);
  ASSERT_NE(perceptual, relative_bpc);  // the image tells the intents apart
  ASSERT_NE(relative_bpc, direct(INTENT_RELATIVE_COLORIMETRIC, 0));
  const struct {
    int intent;
    const std::vector<BYTE>* expected;
  } cases[] = {{0, &perceptual}, {1, &relative_bpc}, {2, &saturation}, {3, &perceptual}, {9, &perceptual},
               {-1, &perceptual}};
  const auto before = input;
  for (const auto& c : cases) {
    std::vector<BYTE> out(4 * kW * kH, 0xAB);
    ASSERT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, profile().c_str(), c.intent, 1), 1) << c.intent;
    EXPECT_EQ(out, *c.expected) << "intent " << c.intent;
  }
  EXPECT_EQ(input, before);
}

TEST_F(ProfileTest, RowsConvertedSideBySideGiveTheSameBytes) {
  link_lcms(library_of(reinterpret_cast<void*>(&cmsCreateTransform)));
  // A tall image, so that it is split into bands of rows.
  constexpr int kTall = 300;
  std::vector<BYTE> tall(3 * kW * kTall);
  std::mt19937 rng(11);
  for (auto& b : tall) b = static_cast<BYTE>(rng() % 7 == 0 ? 0x80 : rng());  // repeats reach the cache
  cmsHPROFILE out = cmsOpenProfileFromFile(kProfile, "r");
  cmsHPROFILE in = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  std::vector<BYTE> expected(4 * kW * kTall);
  for (int r = 0; r < kTall; ++r) cmsDoTransform(t, &tall[3 * kW * r], &expected[4 * kW * r], kW);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  for (const char* threads : {"1", "3", "8"}) {
    setenv("K72_IMAGING_THREADS", threads, 1);
    std::vector<BYTE> got(4 * kW * kTall, 0xAB);
    ASSERT_EQ(NCA2_GetProfile(tall.data(), got.data(), kW, kTall, profile().c_str(), 0, 1), 1) << threads;
    EXPECT_EQ(got, expected) << threads << " threads";
  }
  unsetenv("K72_IMAGING_THREADS");
}

// A transform is kept for the next page with the same profile file, intent
// and flags; a profile file changed in place (a new size or only a new
// modification time) is made into a transform again.
TEST_F(ProfileTest, TransformsAreKeptUntilTheProfileFileChanges) {
  const char* kOther = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
  if (!fs::exists(kOther)) GTEST_SKIP() << "no second CMYK profile installed";
  const fs::path file = dir.path / "kept.icc", lcms = dir.path / "lcms.dll";
  fs::copy_file(kProfile, file);
  const std::string path = file.string();
  const std::string library = library_of(reinterpret_cast<void*>(&cmsCreateTransform));
  auto convert = [&](int intent, std::vector<BYTE>& out) {
    out.assign(4 * kW * kH, 0xAB);
    return NCA2_GetProfile(input.data(), out.data(), kW, kH, path.c_str(), intent, 1);
  };
  std::vector<BYTE> first, again;
  link_lcms(library);
  ASSERT_EQ(convert(0, first), 1);
  ASSERT_EQ(first, direct(INTENT_PERCEPTUAL, 0));
  // Without the library beside the profile only a kept transform converts.
  fs::remove(lcms);
  ASSERT_EQ(convert(0, again), 1);
  EXPECT_EQ(again, first);
  EXPECT_EQ(convert(1, again), 0) << "another intent has a transform of its own";
  EXPECT_EQ(logged("LoadLibraryA:Error:GLE:"), "126");

  // Another profile in the same place: a new size.
  fs::copy_file(kOther, file, fs::copy_options::overwrite_existing);
  EXPECT_EQ(convert(0, again), 0) << "served from a transform of the old file";
  link_lcms(library);
  ASSERT_EQ(convert(0, again), 1);
  EXPECT_EQ(again, direct(INTENT_PERCEPTUAL, 0, kOther));
  ASSERT_NE(again, first);

  // The same file with only a new modification time.
  fs::remove(lcms);
  ASSERT_EQ(convert(0, again), 1);
  const auto stamp = fs::last_write_time(file);
  fs::last_write_time(file, stamp + std::chrono::seconds(5));
  EXPECT_EQ(convert(0, again), 0) << "served from a transform of the old modification time";
}

TEST_F(ProfileTest, BackslashPathsFindTheLibraryBesideTheProfile) {
  link_lcms(library_of(reinterpret_cast<void*>(&cmsCreateTransform)));
  std::string mixed = dir.path.string() + "\\printer.icc", all_back = mixed;
  for (char& c : all_back)
    if (c == '/') c = '\\';
  for (const std::string& path : {mixed, all_back}) {
    std::vector<BYTE> out(4 * kW * kH);
    ASSERT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, path.c_str(), 0, 0), 1) << path;
    EXPECT_EQ(out, direct(INTENT_PERCEPTUAL, 0));
  }
}

TEST_F(ProfileTest, FailuresAreReportedAndLogged) {
  std::vector<BYTE> out(4 * kW * kH);
  // No library beside the profile.
  EXPECT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, profile().c_str(), 0, 0), 0);
  EXPECT_EQ(logged("LoadLibraryA:Error:GLE:"), "126");
  EXPECT_EQ(logged("LoadLibraryA:"), (dir.path / "lcms.dll").string());

  // A library that is not Little CMS.
  link_lcms(library_of(reinterpret_cast<void*>(&NCA2_GetProfile)));
  EXPECT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, profile().c_str(), 0, 0), 0);
  EXPECT_EQ(logged("GetProcAddress:cmsOpenProfileFromFile:GLE:"), "127");

  // Little CMS (in another folder: the loader keeps the name it has seen),
  // but no profile.
  rovutest::TempDir other;
  fs::create_symlink(library_of(reinterpret_cast<void*>(&cmsCreateTransform)), other.path / "lcms.dll");
  std::string missing = (other.path / "missing.icc").string();
  EXPECT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, missing.c_str(), 0, 0), 0);
  EXPECT_EQ(logged("cmsOpenProfileFromFile:GLE:"), "2");

  // A file that is not a profile.
  std::string junk = other.write("junk.icc", std::vector<uint8_t>(300, 7));
  EXPECT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, junk.c_str(), 0, 0), 0);
  EXPECT_EQ(logged("cmsOpenProfileFromFile:GLE:"), "11");
}

TEST_F(ProfileTest, ShortPathsGoToTheLoaderUnchanged) {
  const struct {
    const char* path;
    const char* loader;  // host paths get slashes; Windows paths stay as they are
  } cases[] = {{"p.icc", "p.icc"}, {"/a/p.icc", "/a/p.icc"}, {"/a\\p.icc", "/a/p.icc"}, {"\\a\\p.icc", "/a/p.icc"},
               {"C:\\p.icc", "C:\\p.icc"}};
  for (const auto& c : cases) {
    std::vector<BYTE> out(4 * kW * kH);
    EXPECT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, c.path, 0, 0), 0);
    EXPECT_EQ(logged("LoadLibraryA:"), c.loader) << c.path;
    EXPECT_EQ(logged("LoadLibraryA:Error:GLE:"), "126") << c.path;
  }
}

// The driver names the colour package by its Windows path in the platform
// root.
TEST_F(ProfileTest, WindowsPathsMapIntoThePlatformRoot) {
  rovutest::TempDir root;
  const fs::path package = root.path / "C" / "Program Files" / "Pack";
  fs::create_directories(package);
  fs::create_symlink(kProfile, package / "printer.icc");
  fs::create_symlink(library_of(reinterpret_cast<void*>(&cmsCreateTransform)), package / "lcms.dll");
  rovutest::ScopedRoot in_root(root.path);
  std::vector<BYTE> out(4 * kW * kH);
  ASSERT_EQ(NCA2_GetProfile(input.data(), out.data(), kW, kH, "C:\\Program Files\\Pack\\printer.icc", 1, 0), 1);
  EXPECT_EQ(out, direct(INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION));
}

}  // namespace
