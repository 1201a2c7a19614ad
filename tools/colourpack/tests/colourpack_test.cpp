// The generated sample colour package: color.ini through the package
// reader, the conversion data layout and tables, the setdata files of both
// ribbon groups, the profiles and the Little CMS link.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "colorini_parse.h"
#include "opmemo.h"
#include "package_dir.h"

namespace fs = std::filesystem;

namespace {

int widen_ascii(const char* s, int n, WCHAR* out, int cap) {
  int i = 0;
  for (; i < n && i < cap; ++i) out[i] = static_cast<unsigned char>(s[i]);
  return i;
}

colorini_dr parsed_color_ini() {
  std::vector<std::uint8_t> text = read_bytes(package_dir() / "color.ini");
  colorini_dr ci;
  k72ci::parse(reinterpret_cast<char*>(text.data()), text.size(), &ci, widen_ascii);
  return ci;
}

struct BlockExpectation {
  int code;
  unsigned method;  // high half of the version word
  std::uint8_t rovu_id;
  bool primer;
  bool prints_black;  // the separation keeps the profile's black
};
constexpr BlockExpectation blocks[] = {
    {0, 1, 0x21, false, false}, {1, 2, 0x11, false, true}, {3, 2, 0x11, true, false}};

// Each ribbon's operation memo record (from its ROVU-ID) lies in that
// ribbon's own group of the user area: photo 0-39, colour and monochrome
// 40-79, colour with primer 80-119.
TEST(ColourPackage, MemoRecordOfEveryRibbonLiesInItsOwnGroup) {
  const colorini_dr ci = parsed_color_ini();
  struct Ribbon {
    int code, first;
  } ribbons[] = {{0, 0}, {1, 40}, {2, 40}, {3, 80}};
  for (const Ribbon& r : ribbons) {
    SCOPED_TRACE(r.code);
    int record = GetSectorNumber(r.code == 0 ? ci.rovuIdPhoto : ci.rovuIdOther, r.code);
    EXPECT_GE(record, r.first);
    EXPECT_LT(record, r.first + OPMEMO_GROUP_RECORDS);
    EXPECT_LT(record, OPMEMO_USER_RECORDS);
  }
}

TEST(ColourPackage, ColorIniReadsIntoTheDriverRecord) {
  ASSERT_TRUE(fs::is_regular_file(package_dir() / "color.ini")) << package_dir();
  const colorini_dr ci = parsed_color_ini();
  EXPECT_STREQ(ci.name, "20070417B00");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ci.pkgName)), u"20070417B00");
  EXPECT_EQ(ci.fileTag[7], 'B');
  EXPECT_EQ(ci.rovuIdPhoto, 0x21);
  EXPECT_EQ(ci.rovuIdOther, 0x11);
  EXPECT_EQ(ci.mono_gamma, 100);
  for (const BlockExpectation& e : blocks) {
    SCOPED_TRACE(e.code);
    const ci_ribbon_dr& rb = ci.rbn[e.code];
    EXPECT_STREQ(rb.zeduDuv, "k72rovu.dll");
    EXPECT_TRUE(fs::is_regular_file(package_dir() / rb.rovuFile)) << rb.rovuFile;
    ASSERT_GE(rb.nOfIcc, 1);
    for (int i = 0; i < rb.nOfIcc; ++i) {
      EXPECT_GT(std::strlen(rb.icc[i].hue), 0u);
      EXPECT_TRUE(fs::is_regular_file(package_dir() / rb.icc[i].iccFile)) << rb.icc[i].iccFile;
    }
    // Strictly rising base points in (0, 255): the gamma spline needs them.
    for (int c = 0; c < 4; ++c) {
      EXPECT_GT(rb.base[2 * c], 0);
      EXPECT_GT(rb.base[2 * c + 1], rb.base[2 * c]);
      EXPECT_LT(rb.base[2 * c + 1], 255);
    }
    EXPECT_EQ(rb.fill[0], 0);  // no ink in the hole
    EXPECT_EQ(rb.fill[4], e.primer ? 255 : 0);
    EXPECT_EQ(rb.preheatPower, 255);
    EXPECT_EQ(rb.preheatLine, 32);
  }
  EXPECT_EQ(std::memcmp(&ci.rbn[2], &ci.rbn[1], sizeof ci.rbn[1]), 0);
}

// The package's own copy of the image-processing library, when the build
// has one, is the built library and reads every conversion data file.
TEST(ColourPackage, LibraryReadsEveryConversionDataFile) {
  const fs::path built = build_dir() / "lib/k72rovu.so";
  if (!fs::exists(built)) GTEST_SKIP() << "k72rovu is not built in this tree";
  const fs::path copy = package_dir() / "k72rovu.dll";
  ASSERT_TRUE(fs::is_regular_file(copy));
  EXPECT_EQ(read_bytes(copy), read_bytes(built));

  void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto read = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "ROVU_ReadROVU"));
  auto id = reinterpret_cast<int (*)()>(dlsym(lib, "ROVU_GetWPDMID"));
  auto version = reinterpret_cast<std::uint32_t (*)()>(dlsym(lib, "ROVU_GetROVUFileVersion"));
  auto release = reinterpret_cast<void (*)()>(dlsym(lib, "ROVU_FreeResource"));
  ASSERT_TRUE(read && id && version && release);
  const colorini_dr ci = parsed_color_ini();
  for (const BlockExpectation& e : blocks) {
    SCOPED_TRACE(e.code);
    EXPECT_EQ(read((package_dir() / ci.rbn[e.code].rovuFile).c_str()), 0);
    EXPECT_EQ(id(), e.rovu_id);
    EXPECT_EQ(version() >> 16, e.method);
    release();
  }
  dlclose(lib);
}

struct Rovu {
  std::vector<std::uint8_t> bytes;
  int w[4], h[4];
  std::size_t table_start[4];
  std::size_t params;  // offset of the parameter block
  const std::uint8_t* table(int p, int t) const { return &bytes[table_start[p] + 256 * t]; }
  std::uint16_t t1(int p, int i) const { return le16(bytes, params + 128 + 1536 * p + 2 * i); }
  std::uint16_t t2(int p, int i) const { return le16(bytes, params + 640 + 1536 * p + 2 * i); }
  std::int16_t t3(int p, int i) const { return static_cast<std::int16_t>(le16(bytes, params + 1152 + 1536 * p + 2 * i)); }
};

Rovu load_rovu(const fs::path& p) {
  Rovu r{read_bytes(p), {}, {}, {}, 0};
  std::size_t at = 136;
  for (int i = 0; i < 4; ++i) {
    r.w[i] = static_cast<int>(le32(r.bytes, 8 + 8 * i));
    r.h[i] = static_cast<int>(le32(r.bytes, 12 + 8 * i));
    r.table_start[i] = at;
    at += 256u * r.w[i] * r.h[i];
  }
  r.params = at;
  return r;
}

TEST(ColourPackage, ConversionDataHasTheFileLayout) {
  const colorini_dr ci = parsed_color_ini();
  for (const BlockExpectation& e : blocks) {
    SCOPED_TRACE(e.code);
    const Rovu r = load_rovu(package_dir() / ci.rbn[e.code].rovuFile);
    ASSERT_GE(r.bytes.size(), 136u);
    EXPECT_EQ(std::memcmp(r.bytes.data(), "ROVU", 4), 0);
    std::size_t tables = 0;
    for (int p = 0; p < 4; ++p) {
      EXPECT_GE(r.w[p], 1);
      EXPECT_GE(r.h[p], 1);
      EXPECT_LE(r.w[p] * r.h[p], 16);
      tables += r.w[p] * r.h[p];
    }
    EXPECT_EQ(le32(r.bytes, 4), 256 * tables);
    EXPECT_NE(le32(r.bytes, 88), 0u);  // extended section present
    EXPECT_EQ(le32(r.bytes, 92) >> 16, e.method);
    ASSERT_EQ(r.bytes.size(), 136 + 256 * tables + 6272);
    EXPECT_EQ(r.bytes[r.params + 88], e.rovu_id);
    EXPECT_EQ(e.rovu_id, e.code == 0 ? ci.rovuIdPhoto : ci.rovuIdOther);
  }
}

// Tables keep paper white and full ink, and never fall; the thermal stages
// cannot divide by zero or push a pixel past 255 (where the low byte would
// wrap to almost no ink), with either head coefficient.
TEST(ColourPackage, ConversionTablesStayInRange) {
  const colorini_dr ci = parsed_color_ini();
  for (const BlockExpectation& e : blocks) {
    SCOPED_TRACE(e.code);
    const Rovu r = load_rovu(package_dir() / ci.rbn[e.code].rovuFile);
    for (int p = 0; p < 4; ++p) {
      for (int t = 0; t < r.w[p] * r.h[p]; ++t) {
        const std::uint8_t* tab = r.table(p, t);
        EXPECT_EQ(tab[0], 0);
        EXPECT_EQ(tab[255], 255);
        EXPECT_TRUE(std::is_sorted(tab, tab + 256)) << "plane " << p << " table " << t;
      }
      int kernel = 0;
      for (int k = 0; k < 9; ++k) kernel += r.bytes[r.params + 9 * p + k];
      EXPECT_GT(kernel, 0);
      for (int i = 0; i < 256; ++i) {
        EXPECT_LE(r.t1(p, i) >> 4, 255);
        const int a = (r.t2(p, i) * 255) >> 12;
        if (e.method == 2) {
          EXPECT_GE(r.t3(p, i), 1) << "plane " << p << " T3[" << i << "]";
          EXPECT_LT(static_cast<int>((1 - 0.036) * 255 * a * 0.00392156862745098), 256) << "T2[" << i << "]";
        } else {
          EXPECT_LE(a, 255) << "T2[" << i << "]";
        }
      }
    }
  }
}

// sRGB greys through each block's first profile and the mean of its stage-1
// screen print, with ideal inks on white, as neutral greys of their own
// tone: equal cyan, magenta and yellow leaving the grey's value. Where the
// colour ribbon's profile adds black, the greys still darken steadily.
TEST(ColourPackage, GreysPrintNeutralAtTheirTone) {
  const colorini_dr ci = parsed_color_ini();
  for (const BlockExpectation& e : blocks) {
    SCOPED_TRACE(e.code);
    const Rovu r = load_rovu(package_dir() / ci.rbn[e.code].rovuFile);
    cmsHPROFILE out = cmsOpenProfileFromFile((package_dir() / ci.rbn[e.code].icc[0].iccFile).c_str(), "r");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(cmsGetColorSpace(out), cmsSigCmykData);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr);
    auto screened = [&](int plane, int v) {
      double sum = 0;
      const int n = r.w[plane] * r.h[plane];
      for (int k = 0; k < n; ++k) sum += r.table(plane, k)[v];
      return sum / n;
    };
    double previous = 256;
    for (int g = 255; g >= 0; --g) {
      SCOPED_TRACE(g);
      const std::uint8_t rgb[3] = {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)};
      std::uint8_t cmyk[4];
      cmsDoTransform(t, rgb, cmyk, 1);
      const double black = e.prints_black ? 1 - cmyk[3] / 255.0 : 1;
      const double c = (255 - screened(2, cmyk[0])) * black, m = (255 - screened(1, cmyk[1])) * black,
                   y = (255 - screened(0, cmyk[2])) * black;
      const double grey = (c + m + y) / 3;
      if (!e.prints_black || cmyk[3] == 0) {
        EXPECT_NEAR(c, m, 2.0);
        EXPECT_NEAR(c, y, 2.0);
        // Below 40 the profile gives one ink level to up to a dozen greys.
        if (g >= 40) {
          EXPECT_NEAR(grey, g, 3.0);
        }
      }
      EXPECT_LE(grey, previous + 1.0);
      previous = grey;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(out);
  }
}

struct SetdataRow {
  const char* suffix;
  std::size_t size;
  const char* letters;  // "" for a single file
};

// Both groups, every entry the driver sends and the setdata tool loads.
constexpr SetdataRow wax_rows[] = {
    {"_CNV.cnd.wax", 50, ""},      {".gms.wax", 552, "YMCBP"},     {".gmd.wax", 552, "YMCBP"},
    {".tct.wax", 434, "YMCBP"},    {".rct.wax", 552, "YMCBP"},     {".hat.wax", 552, "koeYMCBP"},
    {"_CNV.pre.wax", 32, ""},      {"_CNV.adj.wax", 32, ""},       {".ckp.wax", 32, "YMCBP"},
    {"_CNV.ccd.wax", 32, ""},      {".act.wax", 434, "YMCBP"},     {".lct.wax", 434, "YMCBP"},
    {"_CNV.ect.wax", 4360, ""},    {"_CNV.ptr.wax", 50, ""}};
constexpr SetdataRow dye_rows[] = {
    {"_CNV.cnd.dye", 50, ""},      {".gms.dye", 552, "YMCB"},      {".gmd.dye", 552, "YMCB"},
    {".tct.dye", 434, "YMCB"},     {".rct.dye", 552, "YMCB"},      {".hat.dye", 552, "koeYMCB"},
    {"_CNV.pre.dye", 32, ""},      {"_CNV.adj.dye", 32, ""},       {".ckp.dye", 32, "YMCB"},
    {"_CNV.ccd.dye", 32, ""},      {".act.dye", 434, "YMCB"},      {".lct.dye", 434, "YMCB"},
    {"_CNV.ect.dye", 4360, ""}};

TEST(ColourPackage, SetdataHasEveryEntryAtItsSize) {
  const fs::path dir = package_dir() / "Setdata";
  std::set<std::string> expected;
  auto check = [&](const SetdataRow& row) {
    std::vector<std::string> names;
    if (!*row.letters) names.push_back(std::string("20070417B00") + row.suffix);
    for (const char* l = row.letters; *l; ++l) names.push_back(std::string("20070417B00_") + *l + row.suffix);
    for (const std::string& n : names) {
      expected.insert(n);
      std::error_code ec;
      EXPECT_EQ(fs::file_size(dir / n, ec), row.size) << n << " " << ec.message();
    }
  };
  for (const SetdataRow& row : wax_rows) check(row);
  for (const SetdataRow& row : dye_rows) check(row);
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(dir)) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, expected);
  // What the driver sends before a page: 39 blocks for photo, 48 for colour
  // (the adjustment file is loaded only by the setdata tool).
  EXPECT_EQ(expected.size(), 39u + 48u + 2u);
}

// The print condition files hold the transfer speed words at the offsets
// the driver rewrites, big-endian, at their speed-1 values.
TEST(ColourPackage, PrintConditionsCarrySpeedWords) {
  const fs::path dir = package_dir() / "Setdata";
  const auto dye = read_bytes(dir / "20070417B00_CNV.cnd.dye");
  const auto wax = read_bytes(dir / "20070417B00_CNV.cnd.wax");
  const auto ptr = read_bytes(dir / "20070417B00_CNV.ptr.wax");
  ASSERT_EQ(dye.size(), 50u);
  ASSERT_EQ(wax.size(), 50u);
  ASSERT_EQ(ptr.size(), 50u);
  const std::size_t at[7] = {28, 30, 34, 38, 32, 36, 40};
  const unsigned photo1[7] = {300, 350, 400, 1000, 3000, 7000, 8500};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(be16(dye, at[i]), photo1[i]) << at[i];
    EXPECT_EQ(be16(wax, at[i]), i == 0 ? 500u : 0u) << at[i];
  }
  EXPECT_EQ(be16(ptr, 28), 500u);  // (speed 1 + 1) × 250
}

// Loading the adjustment files writes the printer's mechanical block; any
// byte but 0x5A ("keep") would replace the head rank or the user's
// maintenance offsets.
TEST(ColourPackage, AdjustmentFilesKeepThePrintersMechanicalData) {
  for (const char* name : {"20070417B00_CNV.adj.wax", "20070417B00_CNV.adj.dye"}) {
    const auto adj = read_bytes(package_dir() / "Setdata" / name);
    EXPECT_EQ(adj, std::vector<std::uint8_t>(32, 0x5A)) << name;
  }
}

TEST(ColourPackage, LittleCmsLinkLoadsWithTheNeededFunctions) {
  const fs::path link = package_dir() / "lcms.dll";
  ASSERT_TRUE(fs::is_symlink(link));
  void* lib = dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* fn : {"cmsOpenProfileFromFile", "cmsCreate_sRGBProfile", "cmsCreateTransform", "cmsDoTransform",
                         "cmsDeleteTransform", "cmsCloseProfile"})
    EXPECT_NE(dlsym(lib, fn), nullptr) << fn;
  dlclose(lib);
}

}  // namespace
