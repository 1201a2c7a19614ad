// Fuzz target of the driver data file reader and the devmode checks. One
// input is a 16-bit little-endian length n, n bytes of caller devmode and
// the rest as a driver data file. The file goes through
// ReadDeviceDescription (and ValidateDeviceDescription again), the devmode
// through ValidateSetDevmode against the description read (or a disc
// printer's when the file is refused) and through ConvertDevmode. Every
// buffer is allocated to its exact size so that the address sanitizer sees
// any read past it; broken invariants abort.
//
// Built with libFuzzer when K72_FUZZ is on and the compiler is clang;
// otherwise a program that replays built-in seeds, the data files given and
// a bounded number of mutations of them:
//   common_devdesc_fuzz [--runs N] [--seeds DIR] [DATAFILE...]
// --seeds writes the composed seeds into DIR, a start for libFuzzer:
//   common_devdesc_fuzz --runs 0 --seeds /tmp/dd-corpus build/lib/k72b.dat
//   build-fuzz/test-bin/common_devdesc_fuzz -max_total_time=60 /tmp/dd-corpus
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "devdesc_fixture.h"
#include "devmode.h"
#include "k72/strings.h"

namespace {

// Writes the file part of each input to one scratch file, reads it back as a device description
// and drives the devmode functions with the input's devmode part, aborting at the first rule that
// does not hold. LLVMFuzzerTestOneInput is the common path for libFuzzer and for the replaying
// main. It calls setup first, because read_bytes needs the directory and path held in these
// globals. A refused file is replaced by the built-in disc printer, so run_devmode always has a
// description. All inputs share the globals and the scratch file, so they must run one after
// another.
std::filesystem::path g_dir;
long g_read = 0;  // inputs whose file was taken as a description
// UTF-16 path of case.dat, and also the mark that setup has run: setup returns at once when this
// is not empty.
std::u16string g_file;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
  }
}

void setup() {
  if (!g_file.empty()) return;
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/k72-devdesc-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (!made) std::abort();
  g_dir = made;
  // g_dir was constructed before this handler is registered, so it is still alive when the handler
  // runs at exit. std::abort runs no exit handlers: after a broken invariant the directory stays
  // on disk.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  setenv("K72_ROOT", (g_dir / "root").c_str(), 1);
  g_file = k72::to_utf16((g_dir / "case.dat").string());
}

// A heap buffer of n uninitialised bytes. For n = 0 it allocates one byte while size stays 0.
struct Block {
  explicit Block(size_t n) : size(n), data(new BYTE[n ? n : 1]) {}
  size_t size;
  std::unique_ptr<BYTE[]> data;
};

// Needs setup to have run. Each call overwrites the same case.dat. The result is null when the
// file is refused; otherwise the caller passes it to FreeDeviceDescription.
PDEVICEDESCRIPTION read_bytes(const uint8_t* data, size_t size) {
  ddtest::write_file(g_dir / "case.dat", std::string(reinterpret_cast<const char*>(data), size));
  return ReadDeviceDescription(g_file.c_str());
}

void check_description(PDEVICEDESCRIPTION pDD) {
  const BYTE* lo = reinterpret_cast<const BYTE*>(pDD);
  const BYTE* hi = lo + DeviceDescriptionBytes(pDD);
  auto inside = [&](const void* p, size_t bytes) {
    const BYTE* b = static_cast<const BYTE*>(p);
    return b >= lo + sizeof(DeviceDescription) && b + bytes <= hi;
  };
  check(pDD->szDeviceName[31] == 0, "device name terminated");
  check((pDD->flDevice & ~DDF_KEPT_MASK) == 0, "flags masked");
  // Where the margins leave room for it, 10 mm print in each direction.
  auto room = [](int64_t size, int64_t a, int64_t b) {
    // Sizes are in thousandths of a millimetre. A width of 12000 with margins 2000 and 1000 leaves
    // 9000, under the required 10000, and fails; 13000 passes. The sum is taken in 64 bits, and
    // margins are exempt when the size that would give them room does not fit a 32-bit LONG.
    return a + b + DD_MIN_PRINTABLE > INT32_MAX || a + b + DD_MIN_PRINTABLE < INT32_MIN ||
           size - a - b >= DD_MIN_PRINTABLE;
  };
  check(room(pDD->cxDevice, pDD->rcMargin.left, pDD->rcMargin.right), "printable width");
  check(room(pDD->cyDevice, pDD->rcMargin.top, pDD->rcMargin.bottom), "printable length");
  check(pDD->lHTPatternSize <= 15, "halftone pattern size");
  check(pDD->cPrintQualities <= 4 && pDD->wMaxScale <= 10000 && pDD->wOpaque54 <= 3, "small limits");
  check(pDD->pForms == nullptr || inside(pDD->pForms, sizeof(DeviceForm) * pDD->cForms), "form table inside");
  check((pDD->pForms == nullptr) == (pDD->cForms == 0), "form table and count");
  check(pDD->pPens == nullptr || inside(pDD->pPens, 2u * pDD->cPenEntries), "pen table inside");
  check(pDD->pFirst == nullptr || inside(pDD->pFirst, pDD->cFirst), "first table inside");
  for (WORD i = 0; pDD->pForms && i < pDD->cForms; ++i) {
    const DeviceForm& f = pDD->pForms[i];
    // Only the width has a lower bound here, since a form without a length (cy 0) is kept when
    // DDF_FORMS_NO_LENGTH is set.
    check(f.szName[31] == 0 && f.cx >= DD_MIN_PRINTABLE, "kept form");
  }
  for (WORD i = 0; pDD->pPens && i < pDD->cPenEntries; ++i) check(pDD->pPens[i] <= 10, "pen value");

  // A copy of exactly its size validates to the same bytes.
  Block copy(DeviceDescriptionBytes(pDD));
  PDEVICEDESCRIPTION again = CopyDeviceDescription(copy.data.get(), pDD);
  ValidateDeviceDescription(again);
  // Only the header bytes are compared: the table pointers lie outside them and differ, because
  // the copy points into its own block.
  check(std::memcmp(again, pDD, DD_HEADER_SIZE) == 0, "validation is stable");
  check(std::memcmp(DeviceDescriptionExtra(again), DeviceDescriptionExtra(pDD), pDD->cbExtra) == 0,
        "tables are stable");
}

// A list of spooler forms for the paper choice: sizes around the disc.
struct Forms {
  // pName is set in a second loop, once names has stopped growing. A growing vector moves its
  // strings, and a short string keeps its characters inside the object, so pointers taken earlier
  // would dangle. A copied Forms would still point at the original's names.
  Forms() {
    const struct {
      DWORD flags;
      const char16_t* name;
      LONG cx, cy;
    } table[] = {{FORM_BUILTIN, u"Letter", 215900, 279400}, {FORM_BUILTIN, u"Square", 100000, 100000},
                 {FORM_PRINTER, u"CD-R", 120000, 120000},   {FORM_PRINTER, u"CD-R 8cm", 80000, 80000},
                 {FORM_USER, u"Label", 90000, 60000},       {FORM_BUILTIN, u"Tiny", 1000, 1000}};
    for (const auto& t : table) {
      names.emplace_back(t.name);
      infos.push_back(FORM_INFO_1W{t.flags, nullptr, {t.cx, t.cy}, {0, 0, t.cx, t.cy}});
    }
    for (size_t i = 0; i < infos.size(); ++i) infos[i].pName = names[i].data();
  }
  std::vector<std::u16string> names;
  std::vector<FORM_INFO_1W> infos;
};

void check_devmode(const DeviceDescription* pDD, const PrinterDevmode& dm) {
  check(dm.dm.dmSize == sizeof(DEVMODEW) && dm.dm.dmDriverExtra == sizeof(PrinterPrivate), "sizes kept");
  check(dm.dm.dmSpecVersion == PDM_SPEC_VERSION && dm.dm.dmDriverVersion == PDM_DRIVER_VERSION, "versions kept");
  check(std::memcmp(dm.priv.Signature, PDM_SIGNATURE, 4) == 0 && dm.priv.dwVersion == PDM_PRIVATE_VERSION,
        "private signature");
  check(dm.dm.dmOrientation == DMORIENT_PORTRAIT || dm.dm.dmOrientation == DMORIENT_LANDSCAPE, "orientation");
  // One copy passes whatever cMaxCopies says, even 0; larger counts are held to the device's
  // maximum.
  check(dm.dm.dmCopies == 1 || (dm.dm.dmCopies >= 1 && dm.dm.dmCopies <= pDD->cMaxCopies), "copies");
  check(dm.dm.dmColor == DMCOLOR_COLOR || dm.dm.dmColor == DMCOLOR_MONOCHROME, "colour");
  check((dm.priv.dwPlotFlags & ~3u) == 0, "plot flags");
  COLORADJUSTMENT ca = dm.priv.ca;
  check(ValidateColorAdjustment(&ca), "colour adjustment valid");
}

void run_devmode(PDEVICEDESCRIPTION pDD, const uint8_t* data, size_t size) {
  Block in(size);
  if (size) std::memcpy(in.data.get(), data, size);
  const auto* caller = reinterpret_cast<const DEVMODEW*>(in.data.get());

  Forms forms;
  FormList list{};
  list.pForms = forms.infos.data();
  list.cForms = static_cast<DWORD>(forms.infos.size());
  list.cValid = MarkValidForms(pDD, forms.infos.data(), list.cForms);

  PrinterDevmode dm;
  FormInfo fi{};
  SetDefaultDevmode(nullptr, pDD, &dm, &fi);
  check_devmode(pDD, dm);
  // dm and fi go in holding the defaults. The real byte count is passed because dmSize and
  // dmDriverExtra in the input can claim more than is there.
  ValidateSetDevmodeBounded(pDD, caller, static_cast<DWORD>(size), &dm, &fi, &list);
  check_devmode(pDD, dm);
  check(fi.cx > 0 && fi.cy > 0, "form size");

  // The spooler-free path of ValidateSetDevmode: a devmode that asks for no
  // form and whose claimed sizes lie inside the buffer.
  if (size >= offsetof(DEVMODEW, dmOrientation) &&
      DWORD{caller->dmSize} + caller->dmDriverExtra <= size && !(caller->dmFields & (DM_PAPERSIZE | DM_FORMNAME))) {
    // ValidateSetDevmode gets no byte count, so the condition above has to establish the claimed
    // sizes first. It reads them only when size covers the fields before dmOrientation. A seed cut
    // to 220 bytes still claims 220 + 36 = 256 and is skipped here.
    PrinterDevmode dm2;
    SetDefaultDevmode(u"Fuzz", pDD, &dm2, nullptr);
    ValidateSetDevmode(nullptr, pDD, caller, &dm2, nullptr);
    check_devmode(pDD, dm2);
  }

  // Conversion into the full layout and into the old one.
  PrinterDevmode full = *DefaultDevmodeTemplate();
  LONG n = ConvertDevmodeBounded(caller, static_cast<DWORD>(size), &full.dm);
  check(n <= static_cast<LONG>(sizeof(full)) && full.dm.dmSize == 220 && full.dm.dmDriverExtra == 36,
        "conversion into the full layout");
  // The old layout: nothing may be written past its 188 bytes.
  Block old(sizeof(DEVMODEW));
  std::memset(old.data.get(), 0, DEVMODE_SIZE_0320);
  // The 32 bytes from 188 to 219 get a pattern. A write there stays inside the block, where the
  // address sanitizer would not report it, so the loop at the end looks for a changed byte.
  std::memset(old.data.get() + DEVMODE_SIZE_0320, 0xEE, sizeof(DEVMODEW) - DEVMODE_SIZE_0320);
  auto* o = reinterpret_cast<DEVMODEW*>(old.data.get());
  o->dmSize = DEVMODE_SIZE_0320;
  n = ConvertDevmodeBounded(caller, static_cast<DWORD>(size), o);
  check(n <= DEVMODE_SIZE_0320 && o->dmSize == DEVMODE_SIZE_0320 && o->dmDriverExtra == 0,
        "conversion into the old layout");
  for (size_t i = DEVMODE_SIZE_0320; i < sizeof(DEVMODEW); ++i)
    check(old.data[i] == 0xEE, "nothing written past the old layout");
}

PDEVICEDESCRIPTION fallback_description() {
  // Built once and kept. Reading it overwrites case.dat, so after a refused input that file holds
  // the disc printer.
  static std::string bytes = ddtest::disc_printer().bytes();
  PDEVICEDESCRIPTION pDD = read_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  check(pDD != nullptr, "fallback description");
  return pDD;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  size_t dmSize = 0;
  if (size >= 2) {
    // The modulo makes any two length bytes usable: the result is at most size - 2, which is what
    // remains behind the prefix. With size 10 and a length of 256, 256 % 9 = 4 leaves 4 bytes of
    // devmode and 4 of file. A length that fits is unchanged. An input under 2 bytes is taken
    // whole as the file.
    dmSize = (data[0] | (data[1] << 8)) % (size - 1);
    data += 2;
    size -= 2;
  }
  const uint8_t* devmode = data;
  const uint8_t* file = data + dmSize;
  size_t fileSize = size - dmSize;

  PDEVICEDESCRIPTION pDD = read_bytes(file, fileSize);
  if (pDD) {
    ++g_read;
    check_description(pDD);
  }
  if (!pDD) pDD = fallback_description();
  run_devmode(pDD, devmode, dmSize);
  FreeDeviceDescription(pDD);
  return 0;
}

#ifndef K72_LIBFUZZER
namespace {

// Counterpart of the split in LLVMFuzzerTestOneInput, low byte first: 256 becomes 00 01. The
// devmode must be shorter than 65536 bytes for its length to fit.
std::string compose(const std::string& devmode, const std::string& file) {
  std::string out;
  out.push_back(static_cast<char>(devmode.size() & 0xFF));
  out.push_back(static_cast<char>(devmode.size() >> 8));
  return out + devmode + file;
}

std::string as_bytes(const PrinterDevmode& dm, size_t n = sizeof(PrinterDevmode)) {
  return std::string(reinterpret_cast<const char*>(&dm), n);
}

std::string mutate(std::string s, std::mt19937& random) {
  static const uint32_t values[] = {0, 1, 2, 3, 36, 56, 100, 188, 212, 220, 256, 0x100, 0x7FFF, 0x8000,
                                    0xFFFF, 10000, 15240000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  int edits = 1 + random() % 6;
  for (int i = 0; i < edits && !s.empty(); ++i) {
    // The position can fall on the length prefix, which moves the border between devmode and file.
    // The loop condition keeps s non-empty, as the modulo needs.
    size_t at = random() % s.size();
    switch (random() % 5) {
      case 0:
        s[at] = static_cast<char>(random());
        break;
      case 1: {
        uint32_t v = values[random() % std::size(values)];
        int width = 1 << (random() % 3);
        // Writes v low byte first over 1, 2 or 4 bytes and stops at the end of s: 0x8000 in two
        // bytes is 00 80.
        for (int b = 0; b < width && at + b < s.size(); ++b) s[at + b] = static_cast<char>(v >> (8 * b));
        break;
      }
      case 2:
        s.resize(at);
        break;
      case 3:
        s.insert(at, s.substr(random() % s.size(), random() % 64));
        break;
      default:
        s.erase(at, random() % 16);
        break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 20000;
  std::filesystem::path seedDir;
  std::vector<std::string> files = {ddtest::disc_printer().bytes(), ddtest::pen_plotter().bytes()};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
      seedDir = argv[++i];
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  setup();
  const std::string plain = ddtest::disc_printer().bytes();
  PDEVICEDESCRIPTION pDD = read_bytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  check(pDD != nullptr, "seed description");
  PrinterDevmode dm;
  SetDefaultDevmode(u"Seed", pDD, &dm, nullptr);
  FreeDeviceDescription(pDD);
  PrinterDevmode custom = dm;
  custom.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  custom.dm.dmPaperSize = DMPAPER_USER;
  custom.dm.dmPaperWidth = 800;
  custom.dm.dmPaperLength = 800;
  PrinterDevmode byIndex = dm;
  byIndex.dm.dmPaperSize = 2;
  // Without these two flags the seed meets the condition in run_devmode for the direct call of
  // ValidateSetDevmode.
  PrinterDevmode noForm = dm;
  noForm.dm.dmFields &= ~(DM_PAPERSIZE | DM_FORMNAME);
  const std::string devmodes[] = {as_bytes(dm), as_bytes(custom), as_bytes(byIndex), as_bytes(noForm),
                                  as_bytes(dm, 188), as_bytes(dm, 220), ""};

  std::vector<std::string> seeds;
  // Pairs each file with each of the seven devmodes: the two built-in files alone give 14 seeds,
  // one more data file 21.
  for (const std::string& f : files)
    for (const std::string& d : devmodes) seeds.push_back(compose(d, f));
  // Written before the replay, so the seeds are on disk even when one of them aborts the run.
  if (!seedDir.empty()) {
    std::filesystem::create_directories(seedDir);
    for (size_t i = 0; i < seeds.size(); ++i) ddtest::write_file(seedDir / ("seed" + std::to_string(i)), seeds[i]);
  }
  for (const std::string& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  std::mt19937 random(0x72B);
  for (long i = 0; i < runs; ++i) {
    std::string input = mutate(seeds[i % seeds.size()], random);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  // g_read counts the seeds as well as the mutations, but not the fallback or the description read
  // above for the devmodes.
  std::printf("%zu seeds, %ld mutations checked, %ld read as descriptions\n", seeds.size(), runs, g_read);
  return 0;
}
#endif
