// Reading, checking and caching device descriptions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common_test_support.h"
#include "devdesc.h"
#include "devdesc_fixture.h"
#include "k72/strings.h"

namespace {

// Feeds made-to-measure driver data files through ReadDeviceDescription and checks which are
// refused, which values are corrected and which tables are dropped. Most cases start from a file
// that is accepted, change one thing and read it back through the fixture's scratch directory. The
// cache tests build on the same fixture: they request twenty equal files by name, and each
// description obtained has to be released again. The remaining tests call the small helper
// functions directly and need no files.
class DeviceDescriptionTest : public commontest::TempRoot {
 protected:
  void SetUp() override {
    // The base has to run first: root_ is empty until then, and dir_ lies inside it.
    TempRoot::SetUp();
    dir_ = root_->path() / "descriptions";
    std::filesystem::create_directories(dir_);
  }
  // Returns the host path in UTF-16, the form ReadDeviceDescription and the cache take.
  std::u16string file(const std::string& name, const std::string& bytes) {
    ddtest::write_file(dir_ / name, bytes);
    return k72::to_utf16((dir_ / name).string());
  }
  // Reads bytes as a data file; the description or null.
  PDEVICEDESCRIPTION read(const std::string& bytes) {
    // Each read overwrites the file of the one before; descriptions already read do not depend on
    // it.
    std::u16string path = file("case.dat", bytes);
    return ReadDeviceDescription(path.c_str());
  }
  std::filesystem::path dir_;
};

using Unique = std::unique_ptr<DeviceDescription, void (*)(PDEVICEDESCRIPTION)>;
// Frees the description at the end of the scope, also when a failed ASSERT leaves the test early.
// A null result is not passed to the deleter.
Unique own(PDEVICEDESCRIPTION p) { return Unique(p, FreeDeviceDescription); }

TEST_F(DeviceDescriptionTest, FilesThatAreNoDescriptionGiveNone) {
  ddtest::DataFile good = ddtest::disc_printer();
  std::string bytes = good.bytes();
  // Shows that the unchanged file is accepted, so each refusal below comes from the one change
  // made.
  ASSERT_NE(own(read(bytes)), nullptr);

  ddtest::DataFile otherSignature = good;
  std::memcpy(otherSignature.header.Signature, "Plof", 4);
  ddtest::DataFile otherVersion = good;
  otherVersion.header.wVersion = 0x0101;
  ddtest::DataFile noVariable = good;
  noVariable.extra.clear();
  ddtest::DataFile longerVariable = good;
  // One more than the bytes that follow. This case needs bytes(true), since bytes() would put the
  // real size back and give an accepted file.
  longerVariable.header.cbVariable = static_cast<WORD>(good.extra.size() + 1);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"header of 255 bytes", bytes.substr(0, 255)},
      {"other signature", otherSignature.bytes()},
      {"other version", otherVersion.bytes()},
      {"variable part of size 0", noVariable.bytes()},
      {"variable part shorter than its size", longerVariable.bytes(true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own(read(c.bytes)), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
  // For a missing file only the null result is required; the error code is left open.
  EXPECT_EQ(ReadDeviceDescription(u"/nonexistent/k72b.dat"), nullptr);
}

// Each case changes the header of a fresh disc printer: 120000 by 120000, no margins, raster and
// colour, 400 dpi. The lambdas capture nothing, so they convert to the plain function pointers in
// Case.
TEST_F(DeviceDescriptionTest, HeaderRules) {
  struct Case {
    const char* what;
    void (*change)(DeviceDescription&);
    void (*check)(const DeviceDescription&);
  } cases[] = {
      {"cy below 10 mm becomes the roll length", [](DeviceDescription& h) { h.cyDevice = 5000; },
       [](const DeviceDescription& d) { EXPECT_EQ(d.cyDevice, DD_ROLL_LENGTH); }},
      {"printable length under 10 mm: cy = top + bottom + 10 mm, cx untouched",
       [](DeviceDescription& h) {
         // The margins are left, top, right, bottom. 20000 - 6000 - 7000 leaves 7000 to print,
         // under 10000, so the length grows to 6000 + 7000 + 10000 = 23000.
         h.cyDevice = 20000;
         h.rcMargin = {0, 6000, 0, 7000};
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.cyDevice, 23000);
         EXPECT_EQ(d.cxDevice, 120000);
       }},
      {"printable width under 10 mm: cx = left + right + 10 mm",
       [](DeviceDescription& h) {
         // 12000 - 2000 - 1000 leaves 9000, so the width becomes 3000 + 10000 = 13000.
         h.cxDevice = 12000;
         h.rcMargin = {2000, 0, 1000, 0};
       },
       [](const DeviceDescription& d) { EXPECT_EQ(d.cxDevice, 13000); }},
      {"flags keep bits 0-13", [](DeviceDescription& h) { h.flDevice = 0xFFFFFFFF; },
       [](const DeviceDescription& d) { EXPECT_EQ(d.flDevice, 0x3FFFu); }},
      {"pen device gets bits 1 and 9", [](DeviceDescription& h) { h.flDevice = 0; },
       [](const DeviceDescription& d) { EXPECT_EQ(d.flDevice, 0x202u); }},
      {"y resolutions follow x",
       [](DeviceDescription& h) {
         h.yRasterDPI = 300;
         h.yDeviceDPI = 200;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.yRasterDPI, 400);
         EXPECT_EQ(d.yDeviceDPI, 400);
       }},
      {"limits of the small values",
       [](DeviceDescription& h) {
         h.wOpaque54 = 9;
         h.wMaxScale = 20000;
         h.wOpaque5C = 2;
         h.cPrintQualities = 9;
         h.cPens = 40;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.wOpaque54, 3);
         EXPECT_EQ(d.wMaxScale, 10000);
         EXPECT_EQ(d.wOpaque5C, 0);
         EXPECT_EQ(d.cPrintQualities, 4);
         EXPECT_EQ(d.cPens, 40);  // a raster device keeps any pen count
       }},
      {"pen device: at most 32 pens",
       [](DeviceDescription& h) {
         // Clearing all flags also clears the raster bit, which makes this a pen device; the same
         // 40 pens are kept in the raster case above.
         h.flDevice = 0;
         h.cPens = 40;
         h.wOpaque5C = 3;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.cPens, 32);
         EXPECT_EQ(d.wOpaque5C, 3);
       }},
      {"page limits only with the device-width flag",
       [](DeviceDescription& h) {
         h.cxPageLimit = 5;
         h.cyPageLimit = 6;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.cxPageLimit, 0);
         EXPECT_EQ(d.cyPageLimit, 0);
       }},
      {"device-width flag sets the page limits to the device",
       [](DeviceDescription& h) {
         // Neither limit, 5 or 0, equals the device width of 120000, so both are replaced.
         h.flDevice |= DDF_FORMS_DEVICE_WIDTH;
         h.cxPageLimit = 5;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.cxPageLimit, 120000);
         EXPECT_EQ(d.cyPageLimit, 120000);
       }},
      {"device-width flag keeps limits of which one is the width",
       [](DeviceDescription& h) {
         // Here cyPageLimit equals the device width, which is enough to keep both values, even the
         // 7.
         h.flDevice |= DDF_FORMS_DEVICE_WIDTH;
         h.cxPageLimit = 7;
         h.cyPageLimit = 120000;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.cxPageLimit, 7);
         EXPECT_EQ(d.cyPageLimit, 120000);
       }},
      {"no colour information: the built-in table, no halftone pels",
       [](DeviceDescription& h) { h.lDevPelsDPI = 300; },
       [](const DeviceDescription& d) {
         // The fixture leaves ci all zero, which counts as no colour information. The 300 halftone
         // pels go with it, although they are within the 400 dpi of the device.
         EXPECT_EQ(d.ci.Red.x, 6380);
         EXPECT_EQ(d.ci.AlignmentWhite.y, 3290);
         EXPECT_EQ(d.ci.RedGamma, 12500);
         EXPECT_EQ(d.ci.MagentaInCyanDye, 585);
         EXPECT_EQ(d.ci.MagentaInYellowDye, 10000);
         EXPECT_EQ(d.lDevPelsDPI, 0);
       }},
      {"own colour information and halftone pels within the resolution are kept",
       [](DeviceDescription& h) {
         h.ci.Cyan.Y = 1234;
         h.ci.Red.x = 7;
         h.lDevPelsDPI = 300;
       },
       [](const DeviceDescription& d) {
         EXPECT_EQ(d.ci.Red.x, 7);
         EXPECT_EQ(d.lDevPelsDPI, 300);
       }},
      {"halftone pels above the device resolution are dropped",
       [](DeviceDescription& h) {
         // Own colour information is needed here: without it lDevPelsDPI would become 0 anyway,
         // and the case would not show the upper limit. 401 is one above the device's 400 dpi.
         h.ci.Cyan.Y = 1234;
         h.lDevPelsDPI = 401;
       },
       [](const DeviceDescription& d) { EXPECT_EQ(d.lDevPelsDPI, 0); }},
      {"halftone pels below 30 are dropped",
       [](DeviceDescription& h) {
         h.ci.Cyan.Y = 1234;
         h.lDevPelsDPI = 29;
       },
       [](const DeviceDescription& d) { EXPECT_EQ(d.lDevPelsDPI, 0); }},
      {"halftone pattern above 15 follows the resolution", [](DeviceDescription& h) { h.lHTPatternSize = 16; },
       [](const DeviceDescription& d) { EXPECT_EQ(d.lHTPatternSize, 7); }},
      {"device name is terminated", [](DeviceDescription& h) { std::memset(h.szDeviceName, 'x', 32); },
       [](const DeviceDescription& d) { EXPECT_EQ(std::strlen(d.szDeviceName), 31u); }},
  };
  for (const Case& c : cases) {
    // Names the case in failures reported from inside its check function.
    SCOPED_TRACE(c.what);
    ddtest::DataFile f = ddtest::disc_printer();
    c.change(f.header);
    Unique dd = own(read(f.bytes()));
    ASSERT_NE(dd, nullptr);
    c.check(*dd);
  }
}

TEST_F(DeviceDescriptionTest, FormTableKeepsTheFormsThatFit) {
  // The disc printer already has a form table. set_forms below appends a second one and points the
  // header at it; the first stays in the variable part as unused bytes.
  ddtest::DataFile f = ddtest::disc_printer();
  DeviceForm named = ddtest::form("CD-R", 120000, 120000);
  // Fills bytes 4 to 31, so no NUL is left in the 32-byte name. Reading puts one into the last
  // byte, which leaves "CD-R" and 27 of the 28 y's.
  std::memset(named.szName + 4, 'y', 28);  // unterminated name
  f.set_forms({
      ddtest::form("Too wide", 130000, 100000),
      named,
      ddtest::form("Turned", 100000, 110000),
      ddtest::form("Short print", 100000, 15000, 0, 3000, 0, 3000),
      ddtest::form("Narrow print", 15000, 100000, 3000, 0, 3000, 0),
      ddtest::form("Too small", 9000, 100000),
      ddtest::form("No length", 100000, 0),
      ddtest::form("Short length", 100000, 5000),  // becomes no length
      ddtest::form("CD-R 8cm", 80000, 80000),
  });
  Unique dd = own(read(f.bytes()));
  ASSERT_NE(dd, nullptr);
  // On a 120000 square, 130000 is too wide. Margins of 3000 on both sides of 15000 leave 9000,
  // under the 10000 minimum, and a width of 9000 misses it outright. Lengths 0 and 5000 count as
  // none, which this device does not allow. The three remaining forms move to the front in file
  // order.
  ASSERT_EQ(dd->cForms, 3);
  EXPECT_EQ(std::string(dd->pForms[0].szName), std::string("CD-R") + std::string(27, 'y'));
  EXPECT_STREQ(dd->pForms[1].szName, "Turned");
  EXPECT_STREQ(dd->pForms[2].szName, "CD-R 8cm");
  // The entries behind the kept ones are cleared.
  EXPECT_EQ(dd->pForms[3].cx, 0);

  // With forms without a length allowed, those stay (cy 1-9999 counting as none).
  ddtest::DataFile roll = f;
  roll.header.flDevice |= DDF_FORMS_NO_LENGTH;
  Unique rd = own(read(roll.bytes()));
  ASSERT_NE(rd, nullptr);
  // The two forms without a length join the three from before. File order is kept, so "CD-R 8cm"
  // moves from index 2 to 4.
  ASSERT_EQ(rd->cForms, 5);
  EXPECT_STREQ(rd->pForms[2].szName, "No length");
  EXPECT_STREQ(rd->pForms[3].szName, "Short length");
  EXPECT_EQ(rd->pForms[3].cy, 0);
}

// A bad table costs only the table: the file is still accepted, and count, entry size, offset and
// pointer are cleared together. With offset 0xFFFFFFF0, adding the 56 bytes of the form in 32 bits
// would wrap to 40, so a bounds check on such a sum alone would accept it.
TEST_F(DeviceDescriptionTest, TablesThatDoNotLieInTheFileAreCleared) {
  struct Case {
    const char* what;
    void (*change)(ddtest::DataFile&);
  } cases[] = {
      {"all forms removed", [](ddtest::DataFile& f) { f.set_forms({ddtest::form("Big", 999999, 999999)}); }},
      {"entry size not 56", [](ddtest::DataFile& f) { f.header.cbFormEntry = 55; }},
      {"offset 0", [](ddtest::DataFile& f) { f.header.offForms = 0; }},
      {"offset into the header", [](ddtest::DataFile& f) { f.header.offForms = 100; }},
      {"table beyond the variable part", [](ddtest::DataFile& f) { f.header.cForms = 2; }},
      {"offset beyond the file", [](ddtest::DataFile& f) { f.header.offForms = 0xFFFFFFF0u; }},
      {"misaligned offset",
       [](ddtest::DataFile& f) {
         // The two inserted bytes move the table by 2 while the offset moves by 1. The 56 bytes
         // read from there still end inside the file, so the odd offset is the only thing wrong.
         f.extra.insert(f.extra.begin(), 2, 0);
         f.header.offForms += 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ddtest::DataFile f = ddtest::disc_printer();
    c.change(f);
    Unique dd = own(read(f.bytes()));
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->cForms, 0);
    EXPECT_EQ(dd->cbFormEntry, 0);
    EXPECT_EQ(dd->offForms, 0u);
    EXPECT_EQ(dd->pForms, nullptr);
  }
}

TEST_F(DeviceDescriptionTest, PenDeviceKeepsItsPensAndFirstTable) {
  ddtest::DataFile f = ddtest::pen_plotter();
  Unique dd = own(read(f.bytes()));
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->cyDevice, DD_ROLL_LENGTH);
  ASSERT_NE(dd->pPens, nullptr);
  ASSERT_EQ(dd->cPenEntries, 6);
  std::vector<WORD> pens(dd->pPens, dd->pPens + 6);
  // Pen values above 10, here 11 and 0xFFFF, become 0. The entries stay in place, so the count is
  // still 6 and the later pens keep their index.
  EXPECT_EQ(pens, (std::vector<WORD>{1, 2, 3, 0, 7, 0}));
  ASSERT_NE(dd->pFirst, nullptr);
  EXPECT_EQ(std::memcmp(dd->pFirst, "IN;", 4), 0);

  // The same tables on a raster device: pens are not used.
  ddtest::DataFile raster = f;
  // The raster flag removes the pen table only; the first table does not depend on the kind of
  // device.
  raster.header.flDevice = DDF_RASTER;
  Unique rd = own(read(raster.bytes()));
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(rd->pPens, nullptr);
  EXPECT_EQ(rd->cPenEntries, 0);
  EXPECT_NE(rd->pFirst, nullptr);

  // A first table of another kind is cleared.
  ddtest::DataFile kind = f;
  kind.header.wFirstKind = 2;
  Unique kd = own(read(kind.bytes()));
  ASSERT_NE(kd, nullptr);
  EXPECT_EQ(kd->pFirst, nullptr);
  EXPECT_EQ(kd->cFirst, 0);
}

// Tables that share bytes: the later one (first table, forms, pens in that
// order) is cleared, so that no table's validation changes another and
// validating again changes nothing.
TEST_F(DeviceDescriptionTest, ATableOverlappingAnEarlierOneIsCleared) {
  // In the plotter's variable part the form takes bytes 0-55, the first table 56-59 and the six
  // pens 60-71. Moving the pens to byte 50 puts them over the form's right and bottom margins, so
  // the pens go. A first table at byte 8 lies in the form's name; it is checked before the forms,
  // so here the form goes.
  struct Case {
    const char* what;
    void (*change)(ddtest::DataFile&);
    bool first, forms, pens;
  } cases[] = {
      {"pens over the form's margins", [](ddtest::DataFile& f) { f.header.offPens = f.header.offForms + 50; },
       true, true, false},
      {"pens over the first table", [](ddtest::DataFile& f) { f.header.offPens = f.header.offFirst; }, true, true,
       false},
      {"first table inside the form", [](ddtest::DataFile& f) { f.header.offFirst = f.header.offForms + 8; }, true,
       false, true},
      {"tables side by side", [](ddtest::DataFile&) {}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ddtest::DataFile f = ddtest::pen_plotter();
    c.change(f);
    Unique dd = own(read(f.bytes()));
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->pFirst != nullptr, c.first);
    EXPECT_EQ(dd->pForms != nullptr, c.forms);
    EXPECT_EQ(dd->cForms != 0, c.forms);
    EXPECT_EQ(dd->pPens != nullptr, c.pens);
    EXPECT_EQ(dd->cPenEntries != 0, c.pens);
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(dd.get()),
                             reinterpret_cast<BYTE*>(dd.get()) + DeviceDescriptionBytes(dd.get()));
    // Validated in place, so the comparison covers the whole block including the table pointers.
    ValidateDeviceDescription(dd.get());
    EXPECT_EQ(std::memcmp(before.data(), dd.get(), before.size()), 0);
  }
}

TEST_F(DeviceDescriptionTest, ValidatingAgainChangesNothingAndCopiesRebase) {
  for (const ddtest::DataFile& f : {ddtest::disc_printer(), ddtest::pen_plotter()}) {
    Unique dd = own(read(f.bytes()));
    ASSERT_NE(dd, nullptr);
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(dd.get()),
                             reinterpret_cast<BYTE*>(dd.get()) + DeviceDescriptionBytes(dd.get()));
    ValidateDeviceDescription(dd.get());
    EXPECT_EQ(std::memcmp(before.data(), dd.get(), before.size()), 0);

    std::vector<BYTE> area(DeviceDescriptionBytes(dd.get()) + 8);
    PDEVICEDESCRIPTION copy = CopyDeviceDescription(area.data(), dd.get());
    BYTE* lo = area.data();
    BYTE* hi = area.data() + DeviceDescriptionBytes(dd.get());
    // Both fixtures have a form table, so the copy must have one; only the plotter also has pens.
    ASSERT_NE(copy->pForms, nullptr);
    // The pointer has to lead into the copy's own area. One left pointing into dd would dangle as
    // soon as dd is freed.
    EXPECT_GE(reinterpret_cast<BYTE*>(copy->pForms), lo);
    EXPECT_LT(reinterpret_cast<BYTE*>(copy->pForms), hi);
    EXPECT_STREQ(copy->pForms[0].szName, dd->pForms[0].szName);
    EXPECT_EQ(copy->pPens == nullptr, dd->pPens == nullptr);
    if (copy->pPens) {
      // The table keeps its distance from the start of the block; only the base address changes.
      EXPECT_EQ(reinterpret_cast<BYTE*>(copy->pPens) - lo,
                reinterpret_cast<BYTE*>(dd->pPens) - reinterpret_cast<BYTE*>(dd.get()));
    }
  }
}

TEST_F(DeviceDescriptionTest, TheBuiltDataFileDescribesTheDiscPrinter) {
  const char* build = std::getenv("K72_BUILD_DIR");
  // The test fails, and is not skipped, when the variable is unset: it needs the data file of the
  // build.
  ASSERT_NE(build, nullptr);
  std::u16string path = k72::to_utf16(std::string(build) + "/lib/k72b.dat");
  Unique dd = own(ReadDeviceDescription(path.c_str()));
  ASSERT_NE(dd, nullptr) << GetLastError();
  EXPECT_STREQ(dd->szDeviceName, "Vorn K-72B");
  EXPECT_EQ(dd->cxDevice, 120000);
  EXPECT_EQ(dd->cyDevice, 120000);
  EXPECT_EQ(dd->flDevice, static_cast<DWORD>(DDF_RASTER | DDF_COLOR));
  EXPECT_EQ(dd->xRasterDPI, 400);
  EXPECT_EQ(dd->xDeviceDPI, 400);
  EXPECT_EQ(dd->lHTPatternSize, HalftonePatternSize(400, 400, FALSE));
  EXPECT_EQ(dd->cMaxCopies, 999);
  EXPECT_EQ(dd->ci.Red.x, 6380);
  ASSERT_EQ(dd->cForms, 2);
  EXPECT_STREQ(dd->pForms[0].szName, "CD-R");
  EXPECT_EQ(dd->pForms[0].cx, DEFAULT_FORM_SIZE);
  EXPECT_STREQ(dd->pForms[1].szName, "CD-R 8cm");
  EXPECT_EQ(dd->pPens, nullptr);
  EXPECT_EQ(dd->pFirst, nullptr);
}

// The smaller resolution picks the step: 2400 x 1800 gives 13, not 15, and 179 x 400 gives 3.
// Passing TRUE takes 2 off each result, so 3 becomes 1.
TEST(HalftonePatternSize, Steps) {
  struct Case {
    LONG x, y;
    LONG size;
  } cases[] = {{2400, 2400, 15}, {2400, 1800, 13}, {1200, 1799, 11}, {900, 900, 9}, {400, 600, 7},
               {399, 400, 5},   {180, 180, 5},    {179, 400, 3},    {0, 0, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(HalftonePatternSize(c.x, c.y, FALSE), c.size) << c.x << "x" << c.y;
    EXPECT_EQ(HalftonePatternSize(c.x, c.y, TRUE), c.size - 2) << c.x << "x" << c.y;
  }
}

// ---- The cache ----------------------------------------------------------

class DeviceDescriptionCacheTest : public DeviceDescriptionTest {
 protected:
  void SetUp() override {
    DeviceDescriptionTest::SetUp();
    InitDeviceDescriptionCache();
    std::string bytes = ddtest::disc_printer().bytes();
    // Twenty files with equal content but different names. The cache goes by name, and twenty is
    // more than the 16 entries it keeps once nothing is referenced.
    for (int i = 0; i < 20; ++i) names_.push_back(file("desc" + std::to_string(i) + ".dat", bytes));
  }
  void TearDown() override {
    // The cache goes first, while the fixture's root still exists.
    DestroyDeviceDescriptionCache();
    DeviceDescriptionTest::TearDown();
  }
  // Each successful call takes a reference that needs its own ReleaseCachedDeviceDescription.
  PDEVICEDESCRIPTION get(int i) { return GetCachedDeviceDescription(names_[i].c_str()); }
  std::vector<std::u16string> names_;
};

TEST_F(DeviceDescriptionCacheTest, AHitIsTheSameDescriptionWhateverTheCase) {
  PDEVICEDESCRIPTION a = get(0);
  ASSERT_NE(a, nullptr);
  std::u16string upper = names_[0];
  // Changes the letters a to z in the whole path, not just in the file name.
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  // The file is not read again: a hit even after the file is gone.
  std::filesystem::remove(dir_ / "desc0.dat");
  EXPECT_EQ(GetCachedDeviceDescription(upper.c_str()), a);
  EXPECT_EQ(CachedDeviceDescriptionCount(), 1u);
  // Two requests, two releases. The entry stays cached after the last one, as the count of 1 below
  // shows.
  EXPECT_TRUE(ReleaseCachedDeviceDescription(a));
  EXPECT_TRUE(ReleaseCachedDeviceDescription(a));

  DeviceDescription stray{};
  EXPECT_FALSE(ReleaseCachedDeviceDescription(&stray));
  EXPECT_EQ(GetCachedDeviceDescription(u"/nonexistent/x.dat"), nullptr);
  EXPECT_EQ(CachedDeviceDescriptionCount(), 1u);
}

TEST_F(DeviceDescriptionCacheTest, SeventeenthFileEvictsTheLeastRecentlyUsedUnreferenced) {
  // 0 stays referenced; 1..15 are released; 1 is used again so 2 is the oldest.
  PDEVICEDESCRIPTION held = get(0);
  ASSERT_NE(held, nullptr);
  for (int i = 1; i < 16; ++i) ASSERT_TRUE(ReleaseCachedDeviceDescription(get(i)));
  // Moves 1 to the recent end. 0 is older still, but it is referenced, which leaves 2 as the entry
  // to evict.
  ASSERT_TRUE(ReleaseCachedDeviceDescription(get(1)));
  EXPECT_EQ(CachedDeviceDescriptionCount(), 16u);

  PDEVICEDESCRIPTION seventeenth = get(16);
  ASSERT_NE(seventeenth, nullptr);
  EXPECT_EQ(CachedDeviceDescriptionCount(), 16u);
  // 2 was evicted: releasing its old pointer is no longer a cache hit, and
  // a new request has to read the file (gone now).
  std::filesystem::remove(dir_ / "desc2.dat");
  EXPECT_EQ(get(2), nullptr);
  std::filesystem::remove(dir_ / "desc1.dat");
  // With the file removed, a result can only come from the cache.
  PDEVICEDESCRIPTION one = get(1);
  EXPECT_NE(one, nullptr);  // still cached
  ReleaseCachedDeviceDescription(one);

  // The referenced entry survives any number of newer files.
  for (int i = 17; i < 20; ++i) ReleaseCachedDeviceDescription(get(i));
  std::filesystem::remove(dir_ / "desc0.dat");
  EXPECT_EQ(get(0), held);
  // Released twice, for the request at the start and the one just above.
  ReleaseCachedDeviceDescription(held);
  ReleaseCachedDeviceDescription(held);
  ReleaseCachedDeviceDescription(seventeenth);
  EXPECT_EQ(CachedDeviceDescriptionCount(), 16u);
}

TEST_F(DeviceDescriptionCacheTest, ReferencedEntriesAreNeverEvicted) {
  std::vector<PDEVICEDESCRIPTION> held;
  for (int i = 0; i < 20; ++i) held.push_back(get(i));
  // All twenty are referenced, so none can make room and the cache grows past 16.
  EXPECT_EQ(CachedDeviceDescriptionCount(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(held[i]->cxDevice, 120000);  // still readable (ASan checks the memory)
    EXPECT_TRUE(ReleaseCachedDeviceDescription(held[i]));
  }
  // The releases bring the cache back down to 16 entries. A description may therefore be gone
  // after its release, which is why the loop reads it first.
  EXPECT_EQ(CachedDeviceDescriptionCount(), 16u);
}

TEST_F(DeviceDescriptionCacheTest, ThreadsShareTheCache) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      for (int n = 0; n < 200; ++n) {
        // Neighbouring threads walk the same files one step apart, so they share entries, while
        // twenty files for 16 places keep evictions going.
        PDEVICEDESCRIPTION d = get((t + n) % 20);
        if (!d || d->cxDevice != 120000 || !ReleaseCachedDeviceDescription(d)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(CachedDeviceDescriptionCount(), 16u);
}

// The start is 100 x 200 with the area 10, 20, 90, 180. Mode 0 swaps the sides; the new left is
// the old top, 20, and the new top is 100 - 90 = 10. Mode 2 also swaps them, with left 200 - 180 =
// 20 and top the old left, 10. Mode 3 is refused and changes nothing.
TEST(DeviceDescriptionUtilities, RotatePaperAndIntersectRect) {
  struct Case {
    UINT mode;
    BOOL ok;
    SIZEL size;
    RECTL area;
  } cases[] = {
      {0, TRUE, {200, 100}, {20, 100 - 90, 180, 100 - 10}},
      {1, TRUE, {100, 200}, {10, 200 - 180, 90, 200 - 20}},
      {2, TRUE, {200, 100}, {200 - 180, 10, 200 - 20, 90}},
      {3, FALSE, {100, 200}, {10, 20, 90, 180}},
  };
  for (const Case& c : cases) {
    SIZEL size{100, 200};
    RECTL area{10, 20, 90, 180};
    EXPECT_EQ(RotatePaper(&size, &area, c.mode), c.ok) << c.mode;
    EXPECT_EQ(size.cx, c.size.cx) << c.mode;
    EXPECT_EQ(size.cy, c.size.cy) << c.mode;
    EXPECT_EQ(area.left, c.area.left) << c.mode;
    EXPECT_EQ(area.top, c.area.top) << c.mode;
    EXPECT_EQ(area.right, c.area.right) << c.mode;
    EXPECT_EQ(area.bottom, c.area.bottom) << c.mode;
  }

  RECTL a{0, 0, 100, 100};
  RECTL b{50, -10, 150, 60};
  // The overlap replaces the first rectangle, so the next call with a starts from 50, 0, 100, 60.
  EXPECT_TRUE(IntersectRect(&a, &b));
  EXPECT_EQ(a.left, 50);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.right, 100);
  EXPECT_EQ(a.bottom, 60);
  RECTL apart{200, 200, 300, 300};
  EXPECT_FALSE(IntersectRect(&a, &apart));
  RECTL same{1, 2, 3, 4};
  EXPECT_TRUE(IntersectRect(&same, &same));
  EXPECT_EQ(same.right, 3);
  RECTL line{5, 5, 5, 10};
  // A rectangle of width 0 is empty, so it does not even intersect itself.
  EXPECT_FALSE(IntersectRect(&line, &line));
}

TEST(DeviceDescriptionUtilities, WideAndNarrowTextIsCutAndTerminated) {
  WCHAR wide[5];
  // Size and result both count the terminating NUL: "K-72" is 4 + 1 = 5. The longer text is cut to
  // the same 4 characters.
  EXPECT_EQ(ToWide(wide, "K-72", 5), 5);
  EXPECT_EQ(std::u16string(wide), u"K-72");
  EXPECT_EQ(ToWide(wide, "K-72B(1xx)", 5), 5);
  EXPECT_EQ(std::u16string(wide), u"K-72");
  char narrow[6];
  EXPECT_EQ(ToNarrow(narrow, u"\u00e9t\u00e9", 6), 6);  // two bytes each for é
  EXPECT_STREQ(narrow, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(ToNarrow(narrow, u"\u00e9t\u00e9\u00e9", 6), 6);  // the last é does not fit whole
  EXPECT_STREQ(narrow, "\xc3\xa9t\xc3\xa9");
  // "ab" and the two bytes of é would need 5 with the NUL, but there are 4. Half a character is
  // never written, so the result is 2 + 1 = 3.
  EXPECT_EQ(ToNarrow(narrow, u"ab\u00e9", 4), 3);  // é does not fit: cut before it
  EXPECT_STREQ(narrow, "ab");
}

}  // namespace
