// The device description library against the spooler: the driver's data
// file, the spooler's forms, the printer's devmode and its stored
// properties. Built with the user interface's variant, which alone has
// GetPrinterDeviceDescription.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devdesc_fixture.h"
#include "devmode.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "settings_readers.h"
#include "spooler_queue_fixture.h"

namespace {

constexpr char16_t kPrinter[] = u"K-72 Forms";

// Each test starts with a new queue, an open handle with full access and the description of the
// queue's driver. Tests write printer data and the devmode through that handle, so it needs
// PRINTER_ALL_ACCESS.
class DevmodeSpooler : public commontest::SpoolerQueue {
 protected:
  DevmodeSpooler() : SpoolerQueue(kPrinter) {}
  void SetUp() override {
    SpoolerQueue::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the queue is opened.
    if (HasFatalFailure()) return;
    // OpenPrinterW takes a non-const name, hence the writable copy.
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    // The cache has to exist before the next call, which takes its description from it.
    InitDeviceDescriptionCache();
    dd_ = GetPrinterDeviceDescription(printer_, driverName_);
    ASSERT_NE(dd_, nullptr) << GetLastError();
  }
  // This runs even when SetUp stopped early, so both handles are tested for null. The description
  // goes back before its cache is destroyed, and the printer is closed before the base class takes
  // down the queue.
  void TearDown() override {
    if (dd_) ReleaseCachedDeviceDescription(dd_);
    DestroyDeviceDescriptionCache();
    if (printer_) ClosePrinter(printer_);
    SpoolerQueue::TearDown();
  }
  // A failed assertion in here leaves this helper but not the test, which goes on with the value
  // missing.
  void set(const char16_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataExW(printer_, K72_PRINTER_DATA_KEY, name, type,
                                static_cast<LPBYTE>(const_cast<void*>(data)), size),
              ERROR_SUCCESS);
  }
  // Position of a form in the spooler's list.
  LONG position(const FormList& list, const char16_t* name) {
    // The result counts from 0, while dmPaperSize counts from 1, so callers add 1 to get a paper
    // size. Names must match exactly.
    for (DWORD i = 0; i < list.cForms; ++i)
      if (std::u16string(list.pForms[i].pName) == name) return static_cast<LONG>(i);
    return -1;
  }
  HANDLE printer_ = nullptr;
  PDEVICEDESCRIPTION dd_ = nullptr;
  WCHAR driverName_[32] = {};
};

TEST_F(DevmodeSpooler, DriverDataFileOfTheQueue) {
  EXPECT_EQ(std::u16string(driverName_), u"Vorn K-72B(1xx)");
  EXPECT_STREQ(dd_->szDeviceName, "Vorn K-72B");
  EXPECT_EQ(dd_->cxDevice, 120000);
  // A second request is the cached description.
  PDEVICEDESCRIPTION again = GetPrinterDeviceDescription(printer_, nullptr);
  // The same pointer shows that the description was not read into a second block. The request
  // still took its own reference, which is released here, and the count of 1 afterwards is the
  // entry dd_ holds.
  EXPECT_EQ(again, dd_);
  EXPECT_TRUE(ReleaseCachedDeviceDescription(again));
  EXPECT_EQ(CachedDeviceDescriptionCount(), 1u);
}

// Collects what the form callback is told; it travels to the callback through FormList::pContext.
struct Seen {
  std::vector<LONG> positions;
  int custom = 0;
};

// Called once for each valid form with its position, and with a null form and index -1 for the
// custom entry that fCustomEntry asks for.
void remember(FormList* list, const FORM_INFO_1W* form, LONG index) {
  auto* seen = static_cast<Seen*>(list->pContext);
  if (form) {
    EXPECT_TRUE(form->Flags & FIF_VALID);
    seen->positions.push_back(index);
  } else {
    EXPECT_EQ(index, -1);
    ++seen->custom;
  }
}

TEST_F(DevmodeSpooler, OnlyTheDiscFormFitsTheDisc) {
  FormList list{};
  ASSERT_TRUE(GetValidForms(printer_, dd_, nullptr, &list));
  ASSERT_GT(list.cForms, 60u);
  EXPECT_EQ(list.cValid, 1u);
  // The position is kept past FreeFormList because the callback run below must report the same
  // one.
  LONG cdr = position(list, u"CD-R");
  ASSERT_GE(cdr, 0);
  EXPECT_TRUE(list.pForms[cdr].Flags & FIF_VALID);
  EXPECT_FALSE(list.pForms[position(list, u"Letter")].Flags & FIF_VALID);
  FreeFormList(&list);

  Seen seen;
  FormList withCallback{};
  withCallback.fCustomEntry = TRUE;
  withCallback.pContext = &seen;
  ASSERT_TRUE(GetValidForms(printer_, dd_, remember, &withCallback));
  EXPECT_EQ(seen.positions, std::vector<LONG>{cdr});
  EXPECT_EQ(seen.custom, 1);
  // With a callback the forms are handed over one by one and no list comes back, so there is
  // nothing to free. The custom entry is not counted in cValid.
  EXPECT_EQ(withCallback.pForms, nullptr);
  EXPECT_EQ(withCallback.cValid, 1u);
}

TEST_F(DevmodeSpooler, LargerDeviceTakesBuiltInFormsAndMarksEnvelopes) {
  // A 250 mm wide device of 400 mm length, with no form table of its own.
  ddtest::DataFile f = ddtest::disc_printer();
  f.header.cxDevice = 250000;
  f.header.cyDevice = 400000;
  f.extra.clear();
  f.header.cForms = 0;
  f.extra.resize(8);
  // The changed description is written to the fixture's own directory and loaded by path, so it
  // becomes a second cache entry beside dd_.
  std::filesystem::path file = root_->path() / "large.dat";
  ddtest::write_file(file, f.bytes());
  std::u16string path = k72::to_utf16(file.string());
  PDEVICEDESCRIPTION large = GetCachedDeviceDescription(path.c_str());
  ASSERT_NE(large, nullptr);
  FormList list{};
  ASSERT_TRUE(GetValidForms(printer_, large, nullptr, &list));
  LONG letter = position(list, u"Letter"), env9 = position(list, u"Envelope #9"), cdr = position(list, u"CD-R");
  LONG a3 = position(list, u"A3");
  // Envelopes are told by their position among the spooler's forms, so the expected flag below
  // depends on this form standing at 18.
  ASSERT_EQ(env9, 18);
  // Both bits are masked, so this also checks that Letter is not marked as an envelope.
  EXPECT_EQ(list.pForms[letter].Flags & (FIF_VALID | FIF_ENVELOPE), FIF_VALID);
  EXPECT_EQ(list.pForms[env9].Flags & (FIF_VALID | FIF_ENVELOPE), FIF_VALID | FIF_ENVELOPE);
  EXPECT_FALSE(list.pForms[cdr].Flags & FIF_VALID);  // a printer form the description does not list
  EXPECT_FALSE(list.pForms[a3].Flags & FIF_VALID);   // 297 x 420 mm
  FreeFormList(&list);
  // This reference belongs to the test and has to go before TearDown destroys the cache.
  ReleaseCachedDeviceDescription(large);
}

TEST_F(DevmodeSpooler, CallerDevmodeChoosesTheSpoolerForm) {
  FormList list{};
  ASSERT_TRUE(GetValidForms(printer_, dd_, nullptr, &list));
  // Paper sizes are positions counted from 1. The number is looked up because the place of CD-R
  // depends on the spooler's list.
  SHORT cdrPaper = static_cast<SHORT>(position(list, u"CD-R") + 1);
  FreeFormList(&list);

  struct Case {
    const char* what;
    DWORD fields;
    SHORT paperSize;
    const char16_t* formName;
    const char16_t* expect;
  } cases[] = {
      {"by position", DM_PAPERSIZE, cdrPaper, u"", u"CD-R"},
      {"by name", DM_FORMNAME, 0, u"CD-R", u"CD-R"},
      {"a form the disc cannot take", DM_PAPERSIZE | DM_FORMNAME, 1, u"Letter", u"(default)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrinterDevmode in;
    SetDefaultDevmode(kPrinter, dd_, &in, nullptr);
    // The devmode is otherwise a full default, so the bits set here decide which of the paper
    // fields count.
    in.dm.dmFields = c.fields;
    in.dm.dmPaperSize = c.paperSize;
    std::memset(in.dm.dmFormName, 0, sizeof(in.dm.dmFormName));
    lstrcpynW(in.dm.dmFormName, c.formName, CCHFORMNAME);
    PrinterDevmode out;
    FormInfo fi{};
    SetDefaultDevmode(kPrinter, dd_, &out, &fi);
    fi.left = -1;  // the spooler's form sets it, the default keeps the mark
    // A form that does not fit is no invalid field: the result is 0 in all three cases.
    EXPECT_EQ(ValidateSetDevmode(printer_, dd_, &in.dm, &out, &fi), 0u);
    // The default form is also called CD-R, so the name cannot tell a chosen form from a kept one.
    // The left edge can: the spooler's form sets it to 0, the default leaves the -1.
    EXPECT_EQ(std::u16string(out.dm.dmFormName), u"CD-R");
    EXPECT_EQ(fi.left, std::u16string(c.expect) == u"CD-R" ? 0 : -1);
    EXPECT_EQ(fi.cx, 120000);
  }
}

TEST_F(DevmodeSpooler, PrinterDevmodeThenCallerDevmode) {
  // The printer's own devmode asks for 5 copies and landscape.
  PrinterDevmode stored;
  SetDefaultDevmode(kPrinter, dd_, &stored, nullptr);
  stored.dm.dmCopies = 5;
  stored.dm.dmOrientation = DMORIENT_LANDSCAPE;
  DWORD needed = 0;
  // The first call only asks for the size; the second fills the buffer.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  // Only the devmode pointer is exchanged, so the other queue settings go back as they were read.
  info->pDevMode = &stored.dm;
  ASSERT_TRUE(SetPrinterW(printer_, 2, buffer.data(), 0)) << GetLastError();

  // The caller changes the copies and gives a bad colour.
  PrinterDevmode caller;
  SetDefaultDevmode(kPrinter, dd_, &caller, nullptr);
  // With just these two bits set, the caller's portrait orientation is ignored and the printer's
  // landscape remains.
  caller.dm.dmFields = DM_COPIES | DM_COLOR;
  caller.dm.dmCopies = 3;
  caller.dm.dmColor = 7;
  PrinterDevmode dm;
  FormInfo fi{};
  // The layers are default, printer, caller. Copies go 1, 5, 3, while colour 7 is reported and the
  // colour from the layers below stays.
  EXPECT_EQ(SetDevmodeFromPrinter(printer_, dd_, kPrinter, &dm, &caller.dm, &fi), static_cast<DWORD>(DMV_COLOR));
  EXPECT_EQ(dm.dm.dmCopies, 3);
  EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(std::u16string(dm.dm.dmDeviceName), kPrinter);
  // Without a caller devmode the printer's own stands.
  EXPECT_EQ(SetDevmodeFromPrinter(printer_, dd_, kPrinter, &dm, nullptr, &fi), 0u);
  // The devmode is built anew on each call: the 3 copies left in it from the call above are gone.
  EXPECT_EQ(dm.dm.dmCopies, 5);
}

TEST_F(DevmodeSpooler, StoredPropertiesOfExactTypeAndSize) {
  COLORINFO ci{};
  LONG pels = 0, pattern = 0;
  InstalledForm form{};
  DWORD prop = 0;
  BYTE penIndex = 0;
  WORD pens[4] = {};
  // Each non-null pointer asks for one property, and the last number is the length of the pen
  // array. One missing property makes the whole result FALSE.
  PrinterProperties all{&ci, &pels, &pattern, &form, &prop, &penIndex, pens, 4};
  EXPECT_FALSE(ReadPrinterProperties(printer_, &all));  // nothing stored yet

  COLORINFO storedCi{};
  storedCi.Red.x = 6400;
  set(u"ColorInfo", REG_BINARY, &storedCi, sizeof(storedCi));
  const LONG storedPels = 300, storedPattern = 9;
  set(u"DevPelsDPI", REG_BINARY, &storedPels, 4);
  set(u"HTPatternSize", REG_BINARY, &storedPattern, 4);
  InstalledForm storedForm{};
  lstrcpynW(storedForm.wName, u"CD-R 8cm", 32);
  storedForm.size = {80000, 80000};
  storedForm.imageableArea = {0, 0, 80000, 80000};
  set(u"InstalledForm", REG_BINARY, &storedForm, sizeof(storedForm));
  // Stored as 255 and read back as 7, so the bits above the lowest three do not reach the caller.
  const DWORD storedProp = 0xFF;
  set(u"PtrPropData", REG_BINARY, &storedProp, 4);
  // The index counts from 0 and the stored sets from 1: index 1 leads to PenData2.
  const BYTE storedIndex = 1;
  set(u"IndexPenData", REG_BINARY, &storedIndex, 1);
  const WORD storedPens[4] = {1, 2, 3, 4};
  set(u"PenData2", REG_BINARY, storedPens, sizeof(storedPens));
  EXPECT_TRUE(ReadPrinterProperties(printer_, &all));
  EXPECT_EQ(ci.Red.x, 6400);
  EXPECT_EQ(pels, 300);
  EXPECT_EQ(pattern, 9);
  EXPECT_EQ(std::u16string(form.wName), u"CD-R 8cm");
  EXPECT_EQ(prop, 7u);
  EXPECT_EQ(penIndex, 1);
  EXPECT_EQ(pens[3], 4);

  FormInfo fi{};
  WCHAR name[32];
  // The stored form supplies both the name and the sizes, 80 mm instead of the 120 mm default.
  EXPECT_TRUE(GetCurrentFormInfo(printer_, &fi, name));
  EXPECT_EQ(std::u16string(name), u"CD-R 8cm");
  EXPECT_EQ(fi.cx, 80000);
  EXPECT_EQ(fi.right, 80000);

  // Values of another type or size count as missing; a pen index above 7 is 0.
  set(u"DevPelsDPI", REG_DWORD, &storedPels, 4);
  const BYTE five[5] = {};
  set(u"HTPatternSize", REG_BINARY, five, 5);
  set(u"InstalledForm", REG_BINARY, &storedForm, 87);
  const BYTE badIndex = 9;
  set(u"IndexPenData", REG_BINARY, &badIndex, 1);
  // Each case asks for a single property, so a missing one cannot hide the result of another.
  struct Case {
    const char* what;
    PrinterProperties props;
    BOOL ok;
  } cases[] = {
      {"colour information alone", {&ci, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}, TRUE},
      {"pels stored as a DWORD", {nullptr, &pels, nullptr, nullptr, nullptr, nullptr, nullptr, 0}, FALSE},
      {"pattern of 5 bytes", {nullptr, nullptr, &pattern, nullptr, nullptr, nullptr, nullptr, 0}, FALSE},
      {"form of 87 bytes", {nullptr, nullptr, nullptr, &form, nullptr, nullptr, nullptr, 0}, FALSE},
      {"pen index 9", {nullptr, nullptr, nullptr, nullptr, nullptr, &penIndex, nullptr, 0}, TRUE},
      {"pens of set 1, not stored", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pens, 4}, FALSE},
  };
  for (Case& c : cases) EXPECT_EQ(ReadPrinterProperties(printer_, &c.props), c.ok) << c.what;
  // An index out of range still counts as read, with TRUE as the result, but its value becomes 0.
  // That selects the first pen set, which was not stored, so the pens case fails.
  EXPECT_EQ(penIndex, 0);
  // With the stored form refused the result is FALSE, yet the outputs are filled with the 120 mm
  // CD-R form and not with the 8 cm values from before.
  EXPECT_FALSE(GetCurrentFormInfo(printer_, &fi, name));
  EXPECT_EQ(std::u16string(name), u"CD-R");
  EXPECT_EQ(fi.cx, 120000);
}

}  // namespace
