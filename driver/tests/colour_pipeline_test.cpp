// The colour pipeline against the sample colour package installed in a
// private platform root, and against broken copies of it: every failure
// ends with the library released and the planes as they were.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "colorini.h"
#include "install.h"
#include "k72/workers.h"
#include "k72rovu.h"
#include "k72test/temp_root.h"
#include "page_image.h"
#include "settings_store.h"
#include "von.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kColourDir[] = u"C:\\Program Files\\Vorn\\K-72B Color Package\\";
constexpr char kPackage[] = "20070417B00";

std::unique_ptr<k72test::TempRoot> g_root;

fs::path colour_dir() { return g_root->path() / "C/Program Files/Vorn/K-72B Color Package"; }
fs::path package_dir() { return colour_dir() / kPackage; }

std::vector<BYTE> read_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void write_bytes(const fs::path& p, const std::vector<BYTE>& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// A copy of the sample package in another folder (inside the colour
// package folder unless `where` says otherwise).
fs::path copy_package(const fs::path& where) {
  fs::remove_all(where);
  fs::create_directories(where.parent_path());
  fs::copy(package_dir(), where, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return where;
}

// The package's parsed color.ini, named after `folder` (a package names its
// own folder).
colorini record_for(const std::u16string& folder) {
  const std::u16string ini = std::u16string(kColourDir) + u"20070417B00\\color.ini";
  const colorini* parsed = CI_readini(reinterpret_cast<LPCWSTR>(ini.c_str()));
  EXPECT_NE(parsed, nullptr);
  colorini ci = parsed ? *parsed : colorini{};
  std::memset(ci.pkgName, 0, sizeof ci.pkgName);
  for (size_t i = 0; i < folder.size() && i < 15; ++i) ci.pkgName[i] = folder[i];
  return ci;
}

// True when some load of the library at `path` has not been freed. The
// platform counts the loads of each module: after one load and one free of
// our own, a second free fails unless another holder remains. (The image
// stays mapped either way: the library has symbols the C library never
// unloads.)
bool library_held(const std::u16string& path) {
  HMODULE h = LoadLibraryW(path.c_str());
  if (!h) return false;
  FreeLibrary(h);
  return FreeLibrary(h) != FALSE;
}
std::u16string package_file(const std::u16string& package, const std::u16string& file) {
  return std::u16string(kColourDir) + package + u"\\" + file;
}
// The image library is freed after every page. (Little CMS stays loaded on
// purpose: the image library keeps its transforms for the next page.)
bool library_loaded() { return library_held(package_file(u"20070417B00", u"k72rovu.dll")); }

// A device with two page buffers and the buffer A raster filled with
// colours in its top rows.
struct Page {
  PDEV pdev{};
  std::vector<BYTE> a, b;
  BYTE memo[OPMEMO_SIZE] = {};
  Page() : a(PAGE_BUFFER_SIZE, 0xFF), b(PAGE_BUFFER_SIZE, 0) {
    pdev.PDEVBegin = PDEV_BEG_ID;
    pdev.SizePDEV = sizeof(PDEV);
    pdev.PDEVEnd = PDEV_END_ID;
    for (size_t i = 0; i < 300 * RASTER_STRIDE; ++i) a[i] = static_cast<BYTE>(i * 7 + i / 6120);
  }
  int setup(const colorini& ci, DWORD ribbon, DWORD hue = 0, DWORD testPattern = 0) {
    return SPT2_SetupGammaTblAndROVU(&pdev, ribbon, hue, u"K-72 test", memo, &ci, testPattern, a.data(), b.data());
  }
  const BYTE* gamma() const { return static_cast<const BYTE*>(pdev.gamma_tbl); }
};

// Buffer A through Little CMS directly, as the conversion should give it.
std::vector<BYTE> reference_cmyk(const std::vector<BYTE>& a, const fs::path& profile, int intent, DWORD flags) {
  cmsHPROFILE out = cmsOpenProfileFromFile(profile.c_str(), "r");
  cmsHPROFILE in = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_CMYK_8, intent, flags);
  std::vector<BYTE> cmyk(static_cast<size_t>(PLANE_SIZE) * 4);
  cmsDoTransform(t, a.data(), cmyk.data(), PLANE_SIZE);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return cmyk;
}

// The planes as the package's library processes them when called plainly.
std::vector<BYTE> reference_processing(std::vector<BYTE> buffer, const std::string& rovuFile, DWORD rank, DWORD fileOut,
                                       int planes) {
  HMODULE lib = LoadLibraryW(u"C:\\Program Files\\Vorn\\K-72B Color Package\\20070417B00\\k72rovu.dll");
  EXPECT_NE(lib, nullptr);
  if (!lib) return {};
  auto read = reinterpret_cast<PFN_ROVU_ReadROVU>(GetProcAddress(lib, "ROVU_ReadROVU"));
  auto setRank = reinterpret_cast<PFN_ROVU_SetHeadRank>(GetProcAddress(lib, "ROVU_SetHeadRank"));
  auto setFileout = reinterpret_cast<PFN_ROVU_SetFlagFileout>(GetProcAddress(lib, "ROVU_SetFlagFileout"));
  auto process = reinterpret_cast<PFN_ROVU_ProcessOnePlane>(GetProcAddress(lib, "ROVU_ProcessOnePlane"));
  auto release = reinterpret_cast<PFN_ROVU_FreeResource>(GetProcAddress(lib, "ROVU_FreeResource"));
  const std::string path = "C:\\Program Files\\Vorn\\K-72B Color Package\\20070417B00\\" + rovuFile;
  EXPECT_EQ(read(path.c_str()), 0);
  setRank(static_cast<INT>(rank));
  setFileout(static_cast<INT>(fileOut));
  PlaneSet ps;
  init_plane_set(&ps, buffer.data());
  for (int p = 0; p < planes; ++p) process(p, ps.plane[p]);
  release();
  FreeLibrary(lib);
  return buffer;
}

// Planes with content worth processing.
std::vector<BYTE> plane_buffer() {
  std::vector<BYTE> buf(PAGE_BUFFER_SIZE, 0);
  uint32_t s = 99;
  for (auto& v : buf) {
    s = s * 1664525u + 1013904223u;
    v = static_cast<BYTE>(s >> 24);
  }
  return buf;
}

class ColourPipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_root = std::make_unique<k72test::TempRoot>();
    std::string error;
    const char* build = std::getenv("K72_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "K72_BUILD_DIR is not set";
    const fs::path built = fs::path(build) / "share/colourpack" / kPackage;
    ASSERT_FALSE(colourpack::install_package(built, error).empty()) << error;
    fs::create_directories(g_root->path() / "C/ProgramData/Vorn/K-72");
    lstrcpyW(colorDirK72B, kColourDir);
    lstrcpyW(logdir, u"C:\\ProgramData\\Vorn\\K-72\\");
  }
  static void TearDownTestSuite() { g_root.reset(); }
  void TearDown() override { EXPECT_FALSE(library_loaded()) << "the library is left loaded"; }
};

}  // namespace

// The whole pipeline on the sample package, ribbon by ribbon: set-up, the
// CMYK raster, then the conversion data over the planes.
TEST_F(ColourPipeline, SamplePackageConvertsAndProcesses) {
  struct Case {
    DWORD ribbon, intent, fileOut, rank;
    const char* profile;  // null: no conversion
    int intentLcms;
    DWORD flags;
    const char* rovuFile;
    int processed;
  } cases[] = {
      {RIBBON_COLOR, ICM_PERCEPTUAL, 0, 3, "default_cmyk.icc", INTENT_PERCEPTUAL, 0, "ROVU_Color.dat", 4},
      {RIBBON_PHOTO, ICM_RELATIVE, 1, 9, "ps_cmyk.icc", INTENT_RELATIVE_COLORIMETRIC,
       cmsFLAGS_BLACKPOINTCOMPENSATION, "ROVU_Photo.dat", 4},
      {RIBBON_COLOR_P, ICM_NONE, 0, 15, nullptr, 0, 0, "ROVU_ColorP.dat", 3},
  };
  const colorini ci = record_for(u"20070417B00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rovuFile);
    Page page;
    page.pdev.IccIntent = c.intent;
    page.pdev.FileOut = c.fileOut;
    ASSERT_EQ(page.setup(ci, c.ribbon), 1);
    EXPECT_NE(page.pdev.hZeduDuv, nullptr);
    ASSERT_NE(page.gamma(), nullptr);
    // The package's base points lie on the diagonal: identity curves.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(page.gamma()[i], i & 255) << i;
    if (c.profile) {
      const auto want = reference_cmyk(page.a, package_dir() / c.profile, c.intentLcms, c.flags);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), page.b.begin())) << "CMYK raster";
    } else {
      EXPECT_EQ(std::count(page.b.begin(), page.b.end(), 0), static_cast<ptrdiff_t>(page.b.size()));
    }

    std::vector<BYTE> planes = plane_buffer();
    const std::vector<BYTE> before = planes;
    PlaneSet ps;
    init_plane_set(&ps, planes.data());
    BYTE id = 0;
    ASSERT_EQ(rovu_filter(&ps, c.ribbon, &id, &page.pdev, &ci, c.rank), 1);
    EXPECT_EQ(page.pdev.hZeduDuv, nullptr);
    EXPECT_EQ(page.pdev.gamma_tbl, nullptr);
    EXPECT_FALSE(library_loaded());
    // The ROVU-ID is byte 88 of the parameter block after the table area.
    const auto file = read_bytes(package_dir() / c.rovuFile);
    const uint32_t tableArea = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
    EXPECT_EQ(id, file[136 + tableArea + 88]);
    const auto want = reference_processing(before, c.rovuFile, c.rank, c.fileOut, c.processed);
    for (int p = 0; p < 4; ++p) {
      const size_t at = static_cast<size_t>(p) * PLANE_SPACING;
      EXPECT_TRUE(std::equal(planes.begin() + at, planes.begin() + at + PLANE_SIZE, want.begin() + at))
          << "plane " << p;
    }
    if (c.processed == 3) {
      const size_t at = 3 * PLANE_SPACING;
      EXPECT_TRUE(std::equal(planes.begin() + at, planes.begin() + at + PLANE_SIZE, before.begin() + at))
          << "the primer panel is not processed";
    }
  }
  // The library's own lines reach the operation log under its tag.
  const auto log = read_bytes(g_root->path() / "C/ProgramData/Vorn/K-72/K72log_0000000.txt");
  const std::u16string text(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_NE(text.find(u"|W|"), std::u16string::npos);
}

// The imaging threads are the process's: the library is freed after every
// page while its workers stay, and later pages on the same workers give the
// bytes of one thread (the conversion and the planes).
TEST_F(ColourPipeline, PagesOnTheKeptWorkersGiveTheBytesOfOneThread) {
  const colorini ci = record_for(u"20070417B00");
  const struct {
    DWORD ribbon, intent;
    const char* rovuFile;
  } ribbons[] = {{RIBBON_COLOR, ICM_PERCEPTUAL, "ROVU_Color.dat"}, {RIBBON_PHOTO, ICM_RELATIVE, "ROVU_Photo.dat"}};
  for (const auto& r : ribbons) {
    SCOPED_TRACE(r.rovuFile);
    std::vector<BYTE> cmyk_one, planes_one;
    int workers = 0;
    for (const char* threads : {"1", "6", "6", "3"}) {
      setenv("K72_IMAGING_THREADS", threads, 1);
      Page page;
      page.pdev.IccIntent = r.intent;
      ASSERT_EQ(page.setup(ci, r.ribbon), 1);
      std::vector<BYTE> planes = plane_buffer();
      PlaneSet ps;
      init_plane_set(&ps, planes.data());
      BYTE id = 0;
      ASSERT_EQ(rovu_filter(&ps, r.ribbon, &id, &page.pdev, &ci, 3), 1);
      EXPECT_FALSE(library_loaded());
      if (cmyk_one.empty()) {
        cmyk_one = page.b;
        planes_one = planes;
        continue;
      }
      EXPECT_TRUE(page.b == cmyk_one) << threads << " threads: CMYK raster";
      EXPECT_TRUE(planes == planes_one) << threads << " threads: planes";
      const k72::workers::Figures f = k72::workers::figures();
      EXPECT_GE(f.workers, 5);
      EXPECT_EQ(f.idle, f.workers);
      if (workers) {
        EXPECT_EQ(f.workers, workers) << "a later page started new workers";
      }
      workers = f.workers;
    }
  }
  unsetenv("K72_IMAGING_THREADS");
}

// Operation memo bytes 68..75 adjust the curves as signed values; file-out
// mode and test patterns take linear curves and no profile.
TEST_F(ColourPipeline, GammaTableFollowsMemoAndMode) {
  const colorini ci = record_for(u"20070417B00");
  struct Case {
    int memoByte;
    BYTE value;
    DWORD intent, fileOut, testPattern;
    int curve, x;
    int lowest, highest;  // the curve's value at x
  } cases[] = {
      {70, 10, ICM_PERCEPTUAL, 0, 0, 2, 64, 89, 90},     // +10 at the first point of yellow
      {70, 10, ICM_PERCEPTUAL, 0, 0, 0, 64, 64, 64},     // cyan unchanged
      {73, 0xF6, ICM_PERCEPTUAL, 0, 0, 3, 64, 38, 39},   // -10 at the first point of black
      {73, 0xF6, ICM_PERCEPTUAL, 0, 0, 1, 192, 166, 167},  // and at the second of magenta
      {70, 10, ICM_NONE, 0, 0, 2, 64, 89, 90},           // no profile: the curves still apply
      {70, 10, ICM_PERCEPTUAL, 1, 0, 2, 64, 64, 64},     // file-out mode: linear
      {70, 10, ICM_PERCEPTUAL, 0, 1, 2, 64, 64, 64},     // test pattern: linear
  };
  for (const Case& c : cases) {
    Page page;
    page.pdev.IccIntent = c.intent;
    page.pdev.FileOut = c.fileOut;
    page.memo[c.memoByte] = c.value;
    ASSERT_EQ(page.setup(ci, RIBBON_COLOR, 0, c.testPattern), 1);
    const int v = page.gamma()[256 * c.curve + c.x];
    EXPECT_GE(v, c.lowest) << "memo " << c.memoByte << " curve " << c.curve;
    EXPECT_LE(v, c.highest) << "memo " << c.memoByte << " curve " << c.curve;
    EXPECT_EQ(page.gamma()[256 * c.curve], 0);
    EXPECT_EQ(page.gamma()[256 * c.curve + 255], 255);
    // Without a profile buffer B keeps its zeros.
    const bool converted = c.intent != ICM_NONE && !c.testPattern;
    EXPECT_EQ(std::count(page.b.begin(), page.b.end(), 0) == static_cast<ptrdiff_t>(page.b.size()), !converted);
    release_rovu_library(&page.pdev);
  }
}

TEST_F(ColourPipeline, HueBeyondTheListTakesTheFirstProfile) {
  colorini ci = record_for(u"20070417B00");
  Page page;
  for (DWORD hue : {1u, 5u, 7u}) {  // one hue listed
    EXPECT_EQ(page.setup(ci, RIBBON_COLOR, hue), 1) << hue;
    release_rovu_library(&page.pdev);
  }
  std::strcpy(ci.rbn[RIBBON_COLOR].icc[0].iccFile, "absent.icc");
  EXPECT_EQ(page.setup(ci, RIBBON_COLOR, 7), 0);
  EXPECT_EQ(page.pdev.hZeduDuv, nullptr);
}

// Set-up failures: the page gets result 0 and nothing stays loaded.
TEST_F(ColourPipeline, BrokenPackagesFailTheSetUp) {
  const fs::path noLibrary = copy_package(colour_dir() / "NoLibrary");
  fs::remove(noLibrary / "k72rovu.dll");
  // A full package outside the colour package folder, for names that would
  // lead there.
  copy_package(colour_dir().parent_path() / "Outside");
  struct Case {
    const char* name;
    std::u16string package;
    const char* library;  // null: as color.ini gives
    DWORD ribbon;
  } cases[] = {
      {"library missing", u"NoLibrary", nullptr, RIBBON_COLOR},
      {"foreign library", u"20070417B00", "lcms.dll", RIBBON_COLOR},
      {"not a library", u"20070417B00", "color.ini", RIBBON_COLOR},
      {"no library named", u"20070417B00", "", RIBBON_COLOR},
      {"ribbon without a block", u"20070417B00", nullptr, RIBBON_UNKNOWN},
      {"parent folder", u"..\\Outside", nullptr, RIBBON_COLOR},
      {"parent folder, slash", u"../Outside", nullptr, RIBBON_COLOR},
      {"drive path", u"C:\\Program Files\\Vorn\\Outside", nullptr, RIBBON_COLOR},
      {"dots only", u"..", nullptr, RIBBON_COLOR},
  };
  for (const Case& c : cases) {
    colorini ci = record_for(c.package);
    if (c.library) std::strcpy(ci.rbn[RIBBON_COLOR].zeduDuv, c.library);
    Page page;
    EXPECT_EQ(page.setup(ci, c.ribbon), 0) << c.name;
    EXPECT_EQ(page.pdev.hZeduDuv, nullptr) << c.name;
    EXPECT_EQ(page.pdev.gamma_tbl, nullptr) << c.name;
    EXPECT_FALSE(library_loaded()) << c.name;
  }
  EXPECT_FALSE(library_held(u"C:\\Program Files\\Vorn\\Outside\\k72rovu.dll"));
}

// Conversion data failures: -1, ROVU-ID 0xEE, planes untouched, library gone.
TEST_F(ColourPipeline, BrokenConversionDataFailsTheFilter) {
  const fs::path pkg = copy_package(colour_dir() / "BadData");
  const auto good = read_bytes(pkg / "ROVU_Color.dat");
  const uint32_t tableArea = good[4] | good[5] << 8 | good[6] << 16 | uint32_t(good[7]) << 24;
  auto cut = [&](size_t n) { return std::vector<BYTE>(good.begin(), good.begin() + n); };
  auto foreign = good;
  foreign[0] = 'X';
  write_bytes(pkg / "header_only.dat", cut(100));
  write_bytes(pkg / "cut_tables.dat", cut(136 + tableArea / 2));
  write_bytes(pkg / "cut_params.dat", cut(good.size() - 10));
  write_bytes(pkg / "foreign.dat", foreign);
  std::filesystem::copy_file(ROVU_STUB_LIBRARY, pkg / "stub.dll");

  struct Case {
    const char* name;
    const char* rovuFile;
    const char* library;
    DWORD rank;
  } cases[] = {
      {"header cut short", "header_only.dat", nullptr, 3},
      {"table area cut short", "cut_tables.dat", nullptr, 3},
      {"parameter block cut short", "cut_params.dat", nullptr, 3},
      {"foreign file", "foreign.dat", nullptr, 3},
      {"missing file", "absent.dat", nullptr, 3},
      {"no file named", "", nullptr, 3},
      {"head rank 16", "ROVU_Color.dat", nullptr, 16},
      {"library without plane processing", "ROVU_Color.dat", "stub.dll", 3},
  };
  for (const Case& c : cases) {
    colorini ci = record_for(u"BadData");
    std::strcpy(ci.rbn[RIBBON_COLOR].rovuFile, c.rovuFile);
    if (c.library) std::strcpy(ci.rbn[RIBBON_COLOR].zeduDuv, c.library);
    Page page;
    page.pdev.IccIntent = ICM_NONE;
    ASSERT_EQ(page.setup(ci, RIBBON_COLOR), 1) << c.name;
    std::vector<BYTE> planes = plane_buffer();
    const std::vector<BYTE> before = planes;
    PlaneSet ps;
    init_plane_set(&ps, planes.data());
    BYTE id = 0;
    EXPECT_EQ(rovu_filter(&ps, RIBBON_COLOR, &id, &page.pdev, &ci, c.rank), -1) << c.name;
    EXPECT_EQ(id, ROVU_ID_NONE) << c.name;
    EXPECT_TRUE(planes == before) << c.name;
    EXPECT_EQ(page.pdev.hZeduDuv, nullptr) << c.name;
    EXPECT_FALSE(library_held(package_file(u"BadData", u"k72rovu.dll"))) << c.name;
    EXPECT_FALSE(library_held(package_file(u"BadData", u"stub.dll"))) << c.name;
  }
  // Without a library set up first.
  Page page;
  colorini ci = record_for(u"20070417B00");
  std::vector<BYTE> planes = plane_buffer();
  PlaneSet ps;
  init_plane_set(&ps, planes.data());
  BYTE id = 0;
  EXPECT_EQ(rovu_filter(&ps, RIBBON_COLOR, &id, &page.pdev, &ci, 3), -1);
  EXPECT_EQ(id, ROVU_ID_NONE);
}

// The printer data's package name is a folder name: one that is a path
// counts as not installed even when a package's color.ini carries it.
TEST_F(ColourPipeline, PackageNamesThatArePathsAreNotInstalled) {
  const fs::path evil = copy_package(colour_dir() / "Evil");
  std::string ini;
  {
    std::ifstream f(evil / "color.ini", std::ios::binary);
    ini.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  ini.replace(ini.find(kPackage), std::strlen(kPackage), "..\\Outside");
  std::ofstream(evil / "color.ini", std::ios::binary | std::ios::trunc) << ini;
  CI_GetColoriniInfo();
  ASSERT_NE(CI_FindPackage(u"..\\Outside"), nullptr);
  // The driver's lookup refuses the name that is no plain folder name.
  struct {
    WCHAR colorPack[16];
  } outside{u"..\\Outside"}, sample{u"20070417B00"};
  EXPECT_EQ(GetCIofPPDEV(&outside), nullptr);
  EXPECT_NE(GetCIofPPDEV(&sample), nullptr);
  for (LPCWSTR bad : {u"", u".", u"..", u"...", u"a\\b", u"a/b", u"C:x", u"tab\there"})
    EXPECT_FALSE(colour_package_name_ok(bad)) << std::u16string(bad).size();
  EXPECT_TRUE(colour_package_name_ok(u"20070417B00"));
  EXPECT_TRUE(colour_package_name_ok(u"a.b"));
  // colorPack holds 16 characters; a name that fills them has no terminator.
  const WCHAR full[17] = u"ABCDEFGHIJKLMNOP";
  EXPECT_FALSE(colour_package_name_ok(full));
  EXPECT_TRUE(colour_package_name_ok(u"ABCDEFGHIJKLMNO"));
  CI_FreeColoriniInfo();
  fs::remove_all(evil);
}

// Start-up's message box for a log directory that cannot be made is linked
// in with the common code; these tests never show it.
#if __has_include("win/winuser.h")
#include "win/winuser.h"
int WINAPI MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; }
#endif
