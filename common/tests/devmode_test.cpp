// The default devmode, merging caller devmodes, conversion between devmode
// sizes and the colour adjustment rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devdesc_fixture.h"
#include "devmode.h"

namespace {

// A description as ReadDeviceDescription leaves it, built in memory.
struct Description {
  // Builds one block with the structure in front and the extra bytes of the file right behind it.
  // Validation comes last, after the sizes and the form pointer are in place.
  explicit Description(const ddtest::DataFile& f = ddtest::disc_printer()) {
    std::string bytes = f.bytes();
    block.resize(sizeof(DeviceDescription) + f.extra.size());
    std::memcpy(block.data(), bytes.data(), DD_HEADER_SIZE);
    std::memcpy(block.data() + sizeof(DeviceDescription), f.extra.data(), f.extra.size());
    dd()->cbRecord = sizeof(DeviceDescription);
    dd()->cbExtra = static_cast<DWORD>(f.extra.size());
    // offForms is an offset in the file, whose extra bytes start at 256. An offset of 256
    // therefore gives the first extra byte, and 264 the one 8 bytes further on.
    if (dd()->cForms) dd()->pForms = reinterpret_cast<DeviceForm*>(DeviceDescriptionExtra(dd()) + dd()->offForms - 256);
    ValidateDeviceDescription(dd());
  }
  // pForms points into this block, so the block must not be resized after construction, and a
  // copied Description would still point at the forms of the first one.
  DeviceDescription* dd() { return reinterpret_cast<DeviceDescription*>(block.data()); }
  std::vector<BYTE> block;
};

// Gives the default devmode most tests start from, as the caller's input or as the output to merge
// into. A caller that wants the form's sizes passes its own FormInfo.
PrinterDevmode defaulted(Description& d, FormInfo* fi = nullptr) {
  PrinterDevmode dm;
  // The fill pattern makes bytes visible that SetDefaultDevmode does not write.
  std::memset(&dm, 0xCD, sizeof(dm));
  FormInfo local;
  SetDefaultDevmode(u"K-72 on USB001", d.dd(), &dm, fi ? fi : &local);
  return dm;
}

// A caller devmode in a heap block of exactly its bytes, so that reading
// past them is caught by the address sanitizer.
struct CallerDevmode {
  // The block can be shorter than a PrinterDevmode, which then is cut off. In a longer one the
  // bytes behind the structure are left unset, and the test has to fill them.
  explicit CallerDevmode(const PrinterDevmode& dm, size_t bytes = sizeof(PrinterDevmode))
      : size(bytes), data(new BYTE[bytes]) {
    std::memcpy(data.get(), &dm, std::min(bytes, sizeof(dm)));
  }
  const DEVMODEW* dm() const { return reinterpret_cast<const DEVMODEW*>(data.get()); }
  size_t size;
  std::unique_ptr<BYTE[]> data;
};

TEST(DefaultDevmode, TemplateAdjustedToTheDescription) {
  Description d;
  FormInfo fi{};
  PrinterDevmode dm = defaulted(d, &fi);
  EXPECT_EQ(std::u16string(dm.dm.dmDeviceName), u"K-72 on USB001");
  EXPECT_STREQ(d.dd()->szDeviceName, "Test Disc Printer");  // the shared description keeps its own name
  EXPECT_EQ(dm.dm.dmSpecVersion, 0x0401);
  EXPECT_EQ(dm.dm.dmDriverVersion, 0x0500);
  // 220 public and 36 private bytes make up the 256 bytes that the other tests use as the full
  // size.
  EXPECT_EQ(dm.dm.dmSize, 220);
  EXPECT_EQ(dm.dm.dmDriverExtra, 36);
  EXPECT_EQ(dm.dm.dmFields, PDM_DEFAULT_FIELDS);
  EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dm.dmPaperSize, 14);
  // The devmode counts in tenths of a millimetre, the FormInfo below in thousandths: 120000 there
  // is 1200 here.
  EXPECT_EQ(dm.dm.dmPaperWidth, 1200);
  EXPECT_EQ(dm.dm.dmPaperLength, 1200);
  EXPECT_EQ(dm.dm.dmScale, 100);
  EXPECT_EQ(dm.dm.dmCopies, 1);
  EXPECT_EQ(dm.dm.dmPrintQuality, DMRES_HIGH);
  EXPECT_EQ(dm.dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(dm.dm.dmDuplex, 1);
  EXPECT_EQ(dm.dm.dmPelsWidth, 1200u);
  EXPECT_EQ(dm.dm.dmICMMethod, 1u);
  EXPECT_EQ(dm.dm.dmICMIntent, 2u);
  EXPECT_EQ(std::u16string(dm.dm.dmFormName), u"CD-R");
  EXPECT_EQ(dm.dm.dmYResolution, 0);  // template bytes, not what was in the buffer
  // The signature is compared as four bytes, not as a string that would need a terminator.
  EXPECT_EQ(std::memcmp(dm.priv.Signature, "MDEP", 4), 0);
  EXPECT_EQ(dm.priv.dwVersion, 0x1000u);
  EXPECT_EQ(dm.priv.dwPlotFlags, 1u);
  EXPECT_EQ(std::memcmp(&dm.priv.ca, DefaultColorAdjustment(), sizeof(COLORADJUSTMENT)), 0);
  EXPECT_EQ(dm.priv.ca.caRedGamma, 10000);
  EXPECT_EQ(fi.cx, 120000);
  EXPECT_EQ(fi.bottom, 120000);
  EXPECT_EQ(fi.left, 0);

  // Without a name the description's device name is taken.
  Description plain;
  PrinterDevmode named;
  // Both the name and the FormInfo may be null. The description's narrow name is then widened into
  // the devmode.
  SetDefaultDevmode(nullptr, plain.dd(), &named, nullptr);
  EXPECT_EQ(std::u16string(named.dm.dmDeviceName), u"Test Disc Printer");
  // A long printer name is cut to 31 characters.
  std::u16string longName(40, u'n');
  SetDefaultDevmode(longName.c_str(), plain.dd(), &named, nullptr);
  // dmDeviceName has room for 32 characters, one of them the terminator, so 31 of the 40 remain.
  EXPECT_EQ(std::u16string(named.dm.dmDeviceName), longName.substr(0, 31));
  // One printer's name never reaches the next default without a name.
  SetDefaultDevmode(nullptr, plain.dd(), &named, nullptr);
  EXPECT_EQ(std::u16string(named.dm.dmDeviceName), u"Test Disc Printer");
  EXPECT_EQ(std::string(plain.dd()->szDeviceName), "Test Disc Printer");
}

// The change is made in the file header before the description is built, so it passes through
// ValidateDeviceDescription. The check then sees the validated description as well as the devmode.
TEST(DefaultDevmode, DescriptionLimitsTheFields) {
  struct Case {
    const char* what;
    void (*change)(DeviceDescription&);
    void (*check)(const PrinterDevmode&, const DeviceDescription&);
  } cases[] = {
      {"no scaling", [](DeviceDescription& h) { h.wMaxScale = 0; },
       [](const PrinterDevmode& dm, const DeviceDescription&) { EXPECT_FALSE(dm.dm.dmFields & DM_SCALE); }},
      {"maximum scale below 100", [](DeviceDescription& h) { h.wMaxScale = 50; },
       [](const PrinterDevmode& dm, const DeviceDescription&) {
         EXPECT_TRUE(dm.dm.dmFields & DM_SCALE);
         // The usual default of 100 would be above the maximum, so it is lowered to 50 and the
         // field stays on offer.
         EXPECT_EQ(dm.dm.dmScale, 50);
       }},
      {"one copy only", [](DeviceDescription& h) { h.cMaxCopies = 1; },
       [](const PrinterDevmode& dm, const DeviceDescription&) { EXPECT_FALSE(dm.dm.dmFields & DM_COPIES); }},
      {"no print qualities", [](DeviceDescription& h) { h.cPrintQualities = 0; },
       [](const PrinterDevmode& dm, const DeviceDescription&) {
         EXPECT_FALSE(dm.dm.dmFields & DM_PRINTQUALITY);
       }},
      {"low quality by default", [](DeviceDescription& h) { h.flDevice |= DDF_LOW_QUALITY; },
       [](const PrinterDevmode& dm, const DeviceDescription&) { EXPECT_EQ(dm.dm.dmPrintQuality, DMRES_LOW); }},
      {"monochrome raster device", [](DeviceDescription& h) { h.flDevice = DDF_RASTER; },
       [](const PrinterDevmode& dm, const DeviceDescription& d) {
         EXPECT_FALSE(dm.dm.dmFields & DM_COLOR);
         EXPECT_EQ(dm.dm.dmColor, DMCOLOR_MONOCHROME);
         EXPECT_FALSE(d.flDevice & DDF_COLOR);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ddtest::DataFile f = ddtest::disc_printer();
    c.change(f.header);
    Description d(f);
    PrinterDevmode dm = defaulted(d);
    c.check(dm, *d.dd());
    // Paper is always the default form.
    EXPECT_EQ(dm.dm.dmFields & (DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH),
              static_cast<DWORD>(DM_PAPERSIZE | DM_FORMNAME));
  }
}

// The caller's devmode is a default with one thing changed, merged into a second default. A
// refused value therefore shows as the default in the output and as its bit in the result.
TEST(ValidateSetDevmode, FieldsInRangeAreTakenOthersReported) {
  struct Case {
    const char* what;
    void (*change)(PrinterDevmode&);
    DWORD invalid;
    void (*check)(const PrinterDevmode&);
  } cases[] = {
      {"landscape", [](PrinterDevmode& in) { in.dm.dmOrientation = DMORIENT_LANDSCAPE; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmOrientation, DMORIENT_LANDSCAPE); }},
      {"orientation 3", [](PrinterDevmode& in) { in.dm.dmOrientation = 3; }, DMV_ORIENTATION,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmOrientation, DMORIENT_PORTRAIT); }},
      {"orientation 3 without its field bit",
       [](PrinterDevmode& in) {
         in.dm.dmOrientation = 3;
         // Without its bit the value is neither taken nor reported, unlike the same value in the
         // case above.
         in.dm.dmFields &= ~DM_ORIENTATION;
       },
       0, [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmOrientation, DMORIENT_PORTRAIT); }},
      {"scale at the maximum", [](PrinterDevmode& in) { in.dm.dmScale = 400; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmScale, 400); }},
      {"scale above the maximum", [](PrinterDevmode& in) { in.dm.dmScale = 401; }, DMV_SCALE,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmScale, 100); }},
      {"scale 0", [](PrinterDevmode& in) { in.dm.dmScale = 0; }, DMV_SCALE,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmScale, 100); }},
      {"999 copies", [](PrinterDevmode& in) { in.dm.dmCopies = 999; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmCopies, 999); }},
      {"1000 copies", [](PrinterDevmode& in) { in.dm.dmCopies = 1000; }, DMV_COPIES,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmCopies, 1); }},
      {"negative copies", [](PrinterDevmode& in) { in.dm.dmCopies = -3; }, DMV_COPIES,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmCopies, 1); }},
      {"draft quality", [](PrinterDevmode& in) { in.dm.dmPrintQuality = DMRES_DRAFT; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmPrintQuality, DMRES_DRAFT); }},
      {"quality as dots per inch is not taken", [](PrinterDevmode& in) { in.dm.dmPrintQuality = 400; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmPrintQuality, DMRES_HIGH); }},
      {"monochrome on a colour raster device", [](PrinterDevmode& in) { in.dm.dmColor = DMCOLOR_MONOCHROME; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmColor, DMCOLOR_MONOCHROME); }},
      {"colour 3", [](PrinterDevmode& in) { in.dm.dmColor = 3; }, DMV_COLOR,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.dm.dmColor, DMCOLOR_COLOR); }},
      {"colour adjustment with one gamma out of range",
       [](PrinterDevmode& in) {
         // The adjustment is checked member by member: the gamma falls back to 10000 and is
         // reported, while the good contrast beside it is still taken.
         in.priv.ca.caRedGamma = 100;
         in.priv.ca.caContrast = 50;
       },
       DMV_COLORADJUSTMENT,
       [](const PrinterDevmode& out) {
         EXPECT_EQ(out.priv.ca.caRedGamma, 10000);
         EXPECT_EQ(out.priv.ca.caContrast, 50);
       }},
      {"plot flags masked, bit 0 forced", [](PrinterDevmode& in) { in.priv.dwPlotFlags = 0xFFFFFFF2u; }, 0,
       [](const PrinterDevmode& out) { EXPECT_EQ(out.priv.dwPlotFlags, 3u); }},
      {"several at once",
       [](PrinterDevmode& in) {
         // Each refused field adds its own bit, so one call reports them all together.
         in.dm.dmOrientation = 0;
         in.dm.dmCopies = 0;
         in.dm.dmColor = 0;
         in.priv.ca.caSize = 20;
       },
       DMV_ORIENTATION | DMV_COPIES | DMV_COLOR | DMV_COLORADJUSTMENT, [](const PrinterDevmode&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Description d;
    PrinterDevmode in = defaulted(d);
    c.change(in);
    // The output must hold a valid devmode before the call, because the caller's fields are merged
    // into it and the rest is left standing.
    PrinterDevmode out = defaulted(d);
    FormInfo fi{};
    CallerDevmode caller(in);
    EXPECT_EQ(ValidateSetDevmodeBounded(d.dd(), caller.dm(), static_cast<DWORD>(caller.size), &out, &fi, nullptr),
              c.invalid);
    c.check(out);
    // Whatever the caller sent, the result keeps its own sizes and a colour adjustment that passes
    // validation.
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 36);
    EXPECT_TRUE(ValidateColorAdjustment(&out.priv.ca));
  }
}

// The public and the private part are judged separately. A bad public part loses both, while a bad
// private part leaves the public one in use.
TEST(ValidateSetDevmode, CallerDevmodesOfWrongSizesKeepTheDefault) {
  Description d;
  PrinterDevmode in = defaulted(d);
  // One mark for each part, both different from the defaults of 1 and 0, so the output tells which
  // parts were taken.
  in.dm.dmCopies = 5;
  in.priv.ca.caBrightness = 40;
  struct Case {
    const char* what;
    // The sizes the devmode claims, as against the bytes really given. Claiming 220 + 36 with 240
    // bytes given keeps the public part but drops the private one, which would end at 256.
    WORD dmSize, dmDriverExtra;
    size_t bytes;
    SHORT copies;       // 5: the public part was taken
    SHORT brightness;   // 40: the private part was taken
  } cases[] = {
      {"exact", 220, 36, 256, 5, 40},
      {"unknown public size", 200, 36, 256, 1, 0},
      {"public size 0", 0, 0, 256, 1, 0},
      {"public part cut short", 220, 36, 150, 1, 0},
      {"header only", 220, 36, 64, 1, 0},
      {"private part claimed but missing", 220, 36, 220, 5, 0},
      {"private part claimed but cut", 220, 36, 240, 5, 0},
      {"private part of another size", 220, 40, 260, 5, 0},
      {"no private part", 220, 0, 256, 5, 0},
      {"older public size, no private part", 212, 0, 212, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterDevmode src = in;
    src.dm.dmSize = c.dmSize;
    src.dm.dmDriverExtra = c.dmDriverExtra;
    // At least a whole PrinterDevmode long, and longer for the 260-byte case, whose last four
    // bytes are zero.
    std::vector<BYTE> image(std::max<size_t>(c.bytes, sizeof(src)));
    std::memcpy(image.data(), &src, sizeof(src));
    if (c.dmSize == 212) std::memcpy(image.data() + 212, &src.priv, sizeof(src.priv));
    CallerDevmode caller(src, c.bytes);
    // Replaces what the constructor copied, so that the block is filled to its full length in the
    // 260-byte case as well.
    std::memcpy(caller.data.get(), image.data(), c.bytes);
    PrinterDevmode out = defaulted(d);
    ValidateSetDevmodeBounded(d.dd(), caller.dm(), static_cast<DWORD>(c.bytes), &out, nullptr, nullptr);
    EXPECT_EQ(out.dm.dmCopies, c.copies);
    EXPECT_EQ(out.priv.ca.caBrightness, c.brightness);
  }
}

// A private part of the right size but with another signature or version belongs to someone else.
// It is passed over without being reported.
TEST(ValidateSetDevmode, PrivatePartOnlyWithItsSignatureAndVersion) {
  Description d;
  PrinterDevmode in = defaulted(d);
  in.priv.ca.caBrightness = 40;
  PrinterDevmode otherSignature = in;
  std::memcpy(otherSignature.priv.Signature, "PDEM", 4);
  PrinterDevmode otherVersion = in;
  otherVersion.priv.dwVersion = 0x0100;
  // The yardstick for the private part: comparing all its bytes also catches a partly copied one,
  // not just a changed brightness.
  const PrinterDevmode fresh = defaulted(d);
  for (const PrinterDevmode* src : {&otherSignature, &otherVersion}) {
    PrinterDevmode out = defaulted(d);
    CallerDevmode caller(*src);
    EXPECT_EQ(ValidateSetDevmodeBounded(d.dd(), caller.dm(), 256, &out, nullptr, nullptr), 0u);
    EXPECT_EQ(std::memcmp(&out.priv, &fresh.priv, sizeof(out.priv)), 0);
  }
  // Missing inputs give 0 and change nothing.
  PrinterDevmode out = defaulted(d);
  CallerDevmode bad(otherVersion);
  // One required input is null in each call: the description, the caller's devmode, the output.
  // The printer handle is null in all three, and so is the FormInfo, which is optional.
  EXPECT_EQ(ValidateSetDevmode(nullptr, nullptr, bad.dm(), &out, nullptr), 0u);
  EXPECT_EQ(ValidateSetDevmode(nullptr, d.dd(), nullptr, &out, nullptr), 0u);
  EXPECT_EQ(ValidateSetDevmode(nullptr, d.dd(), bad.dm(), nullptr, nullptr), 0u);
}

// The spooler's list for form tests: position 1 (paper size 2) is an
// envelope-sized form the disc cannot take, 2 fits, 3 is a printer form.
struct Forms {
  // Sizes are in thousandths of a millimetre. The paper size of a form is its index plus 1, so
  // Letter is 1 and Square 100 is 2. Tiny is 5 mm a side and fails as too small.
  Forms() {
    add(FORM_BUILTIN, u"Letter", 215900, 279400);
    add(FORM_BUILTIN, u"Square 100", 100000, 100000);
    add(FORM_BUILTIN, u"Tiny", 5000, 5000);
    add(FORM_PRINTER, u"CD-R", 120000, 120000);
    add(FORM_PRINTER, u"Vendor disc", 110000, 110000);
    add(FORM_USER, u"Own label", 90000, 60000);
    // Taken after the last add, because growing the vector moves its elements.
    list.pForms = infos.data();
    list.cForms = static_cast<DWORD>(infos.size());
  }
  void add(DWORD flags, const char16_t* name, LONG cx, LONG cy) {
    names.emplace_back(name);
    // The imageable area is inset by 1 mm at the sides and 2 mm at top and bottom, so a chosen
    // form can be told from the default, whose area starts at 0.
    infos.push_back(FORM_INFO_1W{flags, nullptr, {cx, cy}, {1000, 2000, cx - 1000, cy - 2000}});
    // Growing the vector can move the strings, and short ones keep their characters inside the
    // object, so every name pointer is set again after each addition.
    for (size_t i = 0; i < infos.size(); ++i) infos[i].pName = names[i].data();
  }
  std::vector<std::u16string> names;
  std::vector<FORM_INFO_1W> infos;
  FormList list{};
};

TEST(ValidateSetDevmode, FormChoice) {
  Description d;
  Forms forms;
  // The choice of a form goes by the FIF_VALID flags in the list, so they have to be set before
  // the list is used.
  forms.list.cValid = MarkValidForms(d.dd(), forms.infos.data(), forms.list.cForms);
  ASSERT_EQ(forms.list.cValid, 3u);  // "Square 100", "CD-R", "Own label"; "Vendor disc" is not in the table
  // At 110 mm it would fit the disc. A printer form also has to be listed in the description,
  // which a user form such as Own label does not.
  EXPECT_FALSE(forms.infos[4].Flags & FIF_VALID);

  struct Case {
    const char* what;
    DWORD fields;
    SHORT paperSize, width, length;
    // An empty expected name stands for a custom size, which has no form name.
    const char16_t* formName;
    const char16_t* expectName;
    // In the order cx, cy, left, top, right, bottom. The caller's width of 1000 tenths of a
    // millimetre becomes a cx of 100000 here.
    FormInfo expectInfo;
  } cases[] = {
      {"paper size picks the form by position", DM_PAPERSIZE, 2, 0, 0, u"", u"Square 100",
       {100000, 100000, 1000, 2000, 99000, 98000}},
      {"paper size of an invalid form, then the name", DM_PAPERSIZE | DM_FORMNAME, 1, 0, 0, u"Own label",
       u"Own label", {90000, 60000, 1000, 2000, 89000, 58000}},
      {"paper size beyond the list, no name: default kept", DM_PAPERSIZE, 40, 0, 0, u"", u"CD-R",
       {120000, 120000, 0, 0, 120000, 120000}},
      {"name of a form not valid for the device", DM_FORMNAME, 0, 0, 0, u"Vendor disc", u"CD-R",
       {120000, 120000, 0, 0, 120000, 120000}},
      {"name is compared exactly", DM_FORMNAME, 0, 0, 0, u"cd-r", u"CD-R", {120000, 120000, 0, 0, 120000, 120000}},
      {"custom size 100 x 80 mm", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 1000, 800, u"", u"",
       {100000, 80000, 0, 0, 100000, 80000}},
      {"custom size of paper size 0", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1000, 1200, u"", u"",
       {100000, 120000, 0, 0, 100000, 120000}},
      {"custom size below 10 mm keeps the default form", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 50,
       50, u"", u"CD-R", {120000, 120000, 0, 0, 120000, 120000}},
      {"custom size larger than the device, then the name",
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME, 256, 1300, 1000, u"Square 100", u"Square 100",
       {100000, 100000, 1000, 2000, 99000, 98000}},
      {"custom size needs all three bits", DM_PAPERSIZE | DM_PAPERWIDTH, 256, 1000, 800, u"", u"CD-R",
       {120000, 120000, 0, 0, 120000, 120000}},
  };
  // A paper size or a custom size that cannot be used gives way to the form name, and if that
  // fails too the default form stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterDevmode in = defaulted(d);
    in.dm.dmFields = c.fields;
    in.dm.dmPaperSize = c.paperSize;
    in.dm.dmPaperWidth = c.width;
    in.dm.dmPaperLength = c.length;
    // The copy below brings no terminator, so the cleared field has to supply it.
    std::memset(in.dm.dmFormName, 0, sizeof(in.dm.dmFormName));
    std::u16string name = c.formName;
    std::copy(name.begin(), name.end(), in.dm.dmFormName);
    FormInfo fi{};
    // The FormInfo is filled with the default form first. Where no form is chosen, the expected
    // sizes are what this call left there.
    PrinterDevmode out = defaulted(d, &fi);
    CallerDevmode caller(in);
    // The result stays 0 even when no requested form could be used: falling back to the default is
    // not reported.
    EXPECT_EQ(ValidateSetDevmodeBounded(d.dd(), caller.dm(), 256, &out, &fi, &forms.list), 0u);
    EXPECT_EQ(std::u16string(out.dm.dmFormName), c.expectName);
    EXPECT_EQ(fi.cx, c.expectInfo.cx);
    EXPECT_EQ(fi.cy, c.expectInfo.cy);
    EXPECT_EQ(fi.left, c.expectInfo.left);
    EXPECT_EQ(fi.top, c.expectInfo.top);
    EXPECT_EQ(fi.right, c.expectInfo.right);
    EXPECT_EQ(fi.bottom, c.expectInfo.bottom);
    // The paper size in the output is 14 in every case, so the name and the sizes tell which form
    // was chosen.
    EXPECT_EQ(out.dm.dmPaperSize, 14);
    // Back to tenths of a millimetre, rounded to the nearest: (90000 + 50) / 100 is 900.
    EXPECT_EQ(out.dm.dmPaperWidth, (c.expectInfo.cx + 50) / 100);
    EXPECT_EQ(out.dm.dmPaperLength, (c.expectInfo.cy + 50) / 100);
    bool custom = *c.expectName == 0;
    // The field bits tell the two kinds apart: a named form sets the name bit, a custom size the
    // width bit, and neither sets both.
    EXPECT_EQ((out.dm.dmFields & DM_FORMNAME) != 0, !custom);
    EXPECT_EQ((out.dm.dmFields & DM_PAPERWIDTH) != 0, custom);
  }
}

TEST(MarkValidForms, MarginsDeviceWidthAndEnvelopes) {
  // 47 built-in forms of 100 mm, so that the envelope positions are valid.
  Description d;
  // All forms start out marked valid, so the later calls must also take the flag away and not just
  // set it.
  std::vector<FORM_INFO_1W> forms(48, FORM_INFO_1W{FORM_BUILTIN | FIF_VALID, nullptr, {100000, 100000}, {}});
  // The last form is a user form, which leaves 0 to 46 as the built-in positions.
  forms[47].Flags = FORM_USER;
  EXPECT_EQ(MarkValidForms(d.dd(), forms.data(), 48), 48u);
  for (DWORD i = 0; i < 48; ++i) {
    // All forms have the same size, so the envelope flag can come from the position alone.
    bool envelope = (i >= 18 && i <= 22) || (i >= 26 && i <= 37) || i == 46;
    EXPECT_EQ((forms[i].Flags & FIF_ENVELOPE) != 0, envelope) << i;
  }
  // Margins of 46 mm on each side ask for forms of at least 102 mm.
  ddtest::DataFile margins = ddtest::disc_printer();
  // The two margins of 46 mm plus 10 mm of paper between them make the 102 mm, and the forms have
  // 100.
  margins.header.rcMargin = {1000, 46000, 1000, 46000};
  Description m(margins);
  EXPECT_EQ(MarkValidForms(m.dd(), forms.data(), 48), 0u);
  EXPECT_FALSE(forms[0].Flags & FIF_VALID);
  // With forms bound to the device width only a 120 mm side passes.
  ddtest::DataFile width = ddtest::disc_printer();
  width.header.flDevice |= DDF_FORMS_DEVICE_WIDTH;
  Description w(width);
  // 120 by 90 mm: the side that equals the device's width makes it the one form to pass, while the
  // 100 mm squares now fail although they are smaller.
  forms[3].Size = {120000, 90000};
  EXPECT_EQ(MarkValidForms(w.dd(), forms.data(), 48), 1u);
  EXPECT_TRUE(forms[3].Flags & FIF_VALID);
}

// The destination's own header decides what it can hold, so it is filled in before each call. The
// result is the number of bytes converted, or -1 when the source is refused.
TEST(ConvertDevmode, BetweenSizes) {
  Description d;
  PrinterDevmode full = defaulted(d);
  full.dm.dmCopies = 7;
  // Together with the plot flags below, this differs from the default, so the way back shows which
  // fields did not pass through the short layout.
  full.dm.dmICMIntent = 3;  // beyond the 188-byte layout
  full.priv.dwPlotFlags = 3;

  // Into the old 188-byte layout with no private part.
  std::vector<BYTE> old(188, 0xEE);
  auto* o = reinterpret_cast<DEVMODEW*>(old.data());
  // A spec version of 0 leaves the size of 188 to tell the layout, from which the conversion sets
  // 0x0320.
  o->dmSpecVersion = 0;
  o->dmSize = 188;
  o->dmDriverExtra = 0;
  o->dmDriverVersion = 0x0123;
  EXPECT_EQ(ConvertDevmode(&full.dm, o), 188);
  EXPECT_EQ(o->dmSpecVersion, 0x0320);
  // The driver version stays the destination's and is not taken from the source.
  EXPECT_EQ(o->dmDriverVersion, 0x0123);
  EXPECT_EQ(o->dmSize, 188);
  EXPECT_EQ(o->dmDriverExtra, 0);
  EXPECT_EQ(o->dmCopies, 7);
  EXPECT_EQ(std::u16string(o->dmFormName), u"CD-R");

  // Back into a full devmode: the fields beyond 188 bytes and the private
  // part keep the destination's.
  PrinterDevmode back = defaulted(d);
  // Just the 188 bytes of the source are carried over. The sizes, the spec version and all that
  // lies behind them stay the destination's.
  EXPECT_EQ(ConvertDevmode(o, &back.dm), 188);
  EXPECT_EQ(back.dm.dmCopies, 7);
  EXPECT_EQ(back.dm.dmSpecVersion, 0x0401);
  EXPECT_EQ(back.dm.dmSize, 220);
  EXPECT_EQ(back.dm.dmDriverExtra, 36);
  EXPECT_EQ(back.dm.dmICMIntent, 2u);
  EXPECT_EQ(back.priv.dwPlotFlags, 1u);

  // A larger private part than the destination holds: only 36 bytes go.
  std::vector<BYTE> big(220 + 64, 0x11);
  // The first 256 bytes are a real devmode; the other 28 are filler that must not be carried over.
  std::memcpy(big.data(), &full, sizeof(full));
  auto* b = reinterpret_cast<DEVMODEW*>(big.data());
  b->dmDriverExtra = 64;
  PrinterDevmode dst = defaulted(d);
  // 220 public bytes plus the 36 the destination has room for, not the 64 the source announces.
  EXPECT_EQ(ConvertDevmode(b, &dst.dm), 256);
  EXPECT_EQ(dst.priv.dwPlotFlags, 3u);
  EXPECT_EQ(dst.dm.dmDriverExtra, 36);

  // Versions that cannot be told.
  PrinterDevmode unknown = full;
  // A size of 100 matches no known layout, and with a spec version of 0 nothing else tells it.
  // Given the version 0x0300, the size is accepted as it stands and the result is 136.
  unknown.dm.dmSize = 100;
  unknown.dm.dmSpecVersion = 0;
  EXPECT_EQ(ConvertDevmode(&unknown.dm, &dst.dm), -1);
  unknown.dm.dmSpecVersion = 0x0300;
  EXPECT_EQ(ConvertDevmode(&unknown.dm, &dst.dm), 100 + 36);
  // A source shorter than its header is refused.
  EXPECT_EQ(ConvertDevmodeBounded(&full.dm, 40, &dst.dm), -1);
  // Converting a devmode onto itself leaves it as it was.
  PrinterDevmode self = full;
  // Source and destination are the same memory here, so the copy must cope with a complete
  // overlap.
  EXPECT_EQ(ConvertDevmode(&self.dm, &self.dm), 256);
  EXPECT_EQ(std::memcmp(&self, &full, sizeof(self)), 0);
}

// The size is both input and output: the caller gives the bytes it has and gets back the bytes
// needed. A size of 0 goes with a null buffer and only asks for that number.
TEST(ConvertDevmode, ConversionRequests) {
  Description d;
  PrinterDevmode in = defaulted(d);
  in.dm.dmCopies = 9;
  struct Case {
    const char* what;
    DWORD mode;
    LONG size;          // destination bytes given
    // When false the buffer holds just filler, which shows that these modes do not depend on a
    // header in the destination.
    bool fullHeader;    // destination announces 220 + 36
    DWORD result;
    LONG sizeAfter;
    DWORD error;        // when FALSE
  } cases[] = {
      {"convert", CDM_CONVERT, 256, true, CDM_RESULT_TRUE, 256, 0},
      {"convert into too small a buffer", CDM_CONVERT, 255, true, CDM_RESULT_FALSE, 256, ERROR_INSUFFICIENT_BUFFER},
      {"convert into a buffer without a header", CDM_CONVERT, 20, true, CDM_RESULT_FALSE, 20, ERROR_INVALID_PARAMETER},
      {"to the old layout", CDM_CONVERT351, 188, false, CDM_RESULT_TRUE, 188, 0},
      {"to the old layout, too small", CDM_CONVERT351, 187, false, CDM_RESULT_FALSE, 188,
       ERROR_INSUFFICIENT_BUFFER},
      {"driver default asks the caller to build it", CDM_DRIVER_DEFAULT, 256, false, CDM_RESULT_NOT_HANDLED, 256, 0},
      {"driver default, size query", CDM_DRIVER_DEFAULT, 0, false, CDM_RESULT_FALSE, 256, ERROR_INSUFFICIENT_BUFFER},
      {"other mode", 8, 256, true, CDM_RESULT_NOT_HANDLED, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The real buffer holds at least a full devmode even where the case announces less. The one
    // extra byte at the end is the guard checked below.
    std::vector<BYTE> out(std::max<LONG>(c.size, sizeof(PrinterDevmode)) + 1, 0xEE);
    auto* o = reinterpret_cast<DEVMODEW*>(out.data());
    if (c.fullHeader) {
      PrinterDevmode fresh = defaulted(d);
      std::memcpy(out.data(), &fresh, sizeof(fresh));
    }
    // A copy, because the call writes the needed size into it.
    LONG size = c.size;
    // Cleared so that an error left by an earlier case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(ConvertDevmodeRequest(&in.dm, c.size ? o : nullptr, &size, c.mode), c.result);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.result == CDM_RESULT_FALSE) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.result == CDM_RESULT_TRUE) {
      EXPECT_EQ(o->dmCopies, 9);
      EXPECT_EQ(o->dmSize, c.sizeAfter == 188 ? 188 : 220);
      EXPECT_EQ(o->dmSpecVersion, c.sizeAfter == 188 ? 0x0320 : 0x0401);
      // For the old layout this is byte 188, for the full one byte 256, the extra byte of the
      // buffer.
      EXPECT_EQ(out[c.sizeAfter], 0xEE);  // nothing written behind it
    }
  }
}

// FALSE says that something was replaced, not that the result is unusable: the structure is valid
// after either answer.
TEST(ValidateColorAdjustment, MembersOutOfRangeGetTheirDefault) {
  const COLORADJUSTMENT& def = *DefaultColorAdjustment();
  struct Case {
    const char* what;
    void (*change)(COLORADJUSTMENT&);
    BOOL ok;
    void (*check)(const COLORADJUSTMENT&);
  } cases[] = {
      {"default", [](COLORADJUSTMENT&) {}, TRUE, nullptr},
      {"limits", [](COLORADJUSTMENT& c) {
         // The limits themselves are allowed, and the cases below go one step past them: 1344
         // passes as a gamma and 1343 does not, 65000 passes and 65001 does not.
         c.caIlluminantIndex = 8;
         c.caRedGamma = 1344;
         c.caBlueGamma = 65000;
         c.caReferenceBlack = 4000;
         c.caReferenceWhite = 6000;
         c.caContrast = -100;
         c.caRedGreenTint = 100;
       }, TRUE, [](const COLORADJUSTMENT& c) { EXPECT_EQ(c.caRedGamma, 1344); }},
      {"size 20: the whole default", [](COLORADJUSTMENT& c) {
         // With a wrong size none of the members can be relied on, so the contrast of 10 is lost
         // too, although it is in range.
         c.caSize = 20;
         c.caContrast = 10;
       }, FALSE, [](const COLORADJUSTMENT& c) {
         EXPECT_EQ(c.caSize, 24);
         EXPECT_EQ(c.caContrast, 0);
       }},
      {"red gamma 100: only it replaced", [](COLORADJUSTMENT& c) {
         c.caRedGamma = 100;
         c.caGreenGamma = 20000;
         c.caBrightness = -50;
       }, FALSE, [](const COLORADJUSTMENT& c) {
         EXPECT_EQ(c.caRedGamma, 10000);
         EXPECT_EQ(c.caGreenGamma, 20000);
         EXPECT_EQ(c.caBrightness, -50);
       }},
      {"illuminant 9", [](COLORADJUSTMENT& c) { c.caIlluminantIndex = 9; }, FALSE,
       [](const COLORADJUSTMENT& c) { EXPECT_EQ(c.caIlluminantIndex, 0); }},
      {"gamma 1343 and 65001", [](COLORADJUSTMENT& c) {
         c.caGreenGamma = 1343;
         c.caBlueGamma = 65001;
       }, FALSE, [](const COLORADJUSTMENT& c) {
         EXPECT_EQ(c.caGreenGamma, 10000);
         EXPECT_EQ(c.caBlueGamma, 10000);
       }},
      {"reference black and white", [](COLORADJUSTMENT& c) {
         // Each is one past its limit, 4000 for black and 6000 for white. The defaults they get
         // are the far ends, 0 and 10000.
         c.caReferenceBlack = 4001;
         c.caReferenceWhite = 5999;
       }, FALSE, [](const COLORADJUSTMENT& c) {
         EXPECT_EQ(c.caReferenceBlack, 0);
         EXPECT_EQ(c.caReferenceWhite, 10000);
       }},
      {"adjustments beyond 100", [](COLORADJUSTMENT& c) {
         c.caContrast = 101;
         c.caBrightness = -101;
         c.caColorfulness = 200;
         // The smallest SHORT, whose positive counterpart does not fit into a SHORT.
         c.caRedGreenTint = -32768;
       }, FALSE, [](const COLORADJUSTMENT& c) {
         EXPECT_EQ(c.caContrast, 0);
         EXPECT_EQ(c.caBrightness, 0);
         EXPECT_EQ(c.caColorfulness, 0);
         EXPECT_EQ(c.caRedGreenTint, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy, because the default is shared by all cases and by the library.
    COLORADJUSTMENT ca = def;
    c.change(ca);
    EXPECT_EQ(ValidateColorAdjustment(&ca), c.ok);
    if (c.check) c.check(ca);
    // A second pass finds nothing left to replace, whatever the first one had to change.
    EXPECT_TRUE(ValidateColorAdjustment(&ca));  // what comes out is valid
  }
}

}  // namespace
