// Printing from an application through the spooler into a driver: the
// stand-in driver gdi_test_driver notes its calls and keeps every page it
// was sent, so the order of the driver calls and the rendered pixels can
// be checked without the real driver.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "k72/gdi.h"
#include "k72/gdi_render.h"
#include "k72/gdi_text.h"
#include "k72/strings.h"
#include "spooler_test_util.h"

using namespace spooltest;

namespace {

// A file that does not exist or cannot be opened gives an empty string, not an error. The waits
// can therefore poll for a file before it is written, and a comparison with "" passes for an
// absent file as well as an empty one.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The line ends are dropped and a final newline adds no empty entry: "PAGE 1\nPAGE 2\n" gives two
// strings. Empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The side of the square test page in pixels. The queue gets it as TestPageSize, so a PatBlt of
// kSize by kSize covers the whole page, and a page dump is 8 + 48 * 48 * 3 = 6920 bytes long.
constexpr LONG kSize = 48;

// A 3 x 2 bottom-up 24-bit picture: red green blue over black white grey.
struct Picture {
  // Value-initialised, so the fields the constructor leaves alone are zero; a zero biCompression
  // is BI_RGB.
  BITMAPINFO info{};
  std::vector<uint8_t> bits;
  // Three pixels of 3 bytes make 9, padded to 12, so the two rows need 24 bytes. Each pixel is
  // stored blue, green, red: the 0, 0, 255 that opens the second row in memory is the red pixel at
  // the top left.
  Picture() {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Rows are 12 bytes; the bottom row comes first.
    bits = {0, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0,
            0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  }
};

// Sets up one queue, Q, on the test driver, printing to the file out.prn. The driver is loaded
// both in the test process, for capabilities, and in the spooler, for the pages; it writes its
// notes under dir_ in files named by process id, so the tests can tell the two apart and must pass
// the right pid to calls() and page().
class GdiPrint : public SpoolerFixture {
 protected:
  // root_ belongs to the base class and is already built here. The environment variable is set in
  // the constructor so that it is in place before SetUp runs.
  GdiPrint() {
    dir_ = root_.path() / "gdi";
    std::filesystem::create_directories(dir_);
    ::setenv("K72_GDI_TEST_DIR", dir_.c_str(), 1);
  }
  // Runs before the base class is destroyed. q_ is null when SetUp stopped before adding the
  // queue, or when a test closed the handle and could not open it again.
  ~GdiPrint() override {
    if (q_) ClosePrinter(q_);
    ::unsetenv("K72_GDI_TEST_DIR");
  }

  // The order matters: the printer refers to its driver and its port by name, so both are
  // registered before AddPrinterW, and the page size can be stored only once the queue's handle
  // exists.
  void SetUp() override {
    SpoolerFixture::SetUp();
    // The structures below hold bare pointers into these strings, so the strings must stay alive
    // and unchanged until the calls return. The interface DLL is given as a bare file name here,
    // unlike in the test that uses a real one; the refusal cases there count on this queue having
    // none that loads.
    std::u16string name = u"K72 Test Driver",
                   drv = k72::to_utf16(std::string(std::getenv("K72_BUILD_DIR")) + "/lib/gdi_test_driver.so"),
                   data = u"test.dat", ui = u"test_ui.so";
    DRIVER_INFO_2W driver{3, name.data(), nullptr, drv.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
    add_port("FILE1", "file", path("out.prn"));
    std::u16string printer = u"Q", port = u"FILE1";
    PRINTER_INFO_2W info{};
    info.pPrinterName = printer.data();
    info.pPortName = port.data();
    info.pDriverName = name.data();
    q_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(q_, nullptr) << GetLastError();
    set_data(u"TestPageSize", kSize);
  }

  // The ASSERT makes this function return early, but only this function: a caller goes on unless
  // it checks for the failure itself. The 4 is the size of the DWORD.
  void set_data(const char16_t* name, DWORD value) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(q_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4), DWORD(ERROR_SUCCESS));
  }

  // The log grows across the jobs of one process, so a test that plays several jobs must count
  // lines, look at the tail or remove the file. With no log yet the result is empty, which is how
  // a test sees that the driver was never loaded.
  std::vector<std::string> calls(pid_t pid) const {
    return lines_of(slurp(dir_ / ("calls-" + std::to_string(pid) + ".log")));
  }
  // The page the driver was sent, rows top to bottom.
  std::string page(pid_t pid, int n) const {
    // Pages count from 1. The file starts with width and height as two 32-bit integers, 8 bytes
    // together, followed by the rows in blue, green, red order. A row is 3 * 48 = 144 bytes, a
    // multiple of 4, so there is no padding between rows.
    return slurp(dir_ / ("page-" + std::to_string(pid) + "-" + std::to_string(n) + ".bgr"));
  }

  // A job that failed stays listed, so this turns true only after such a job has been cancelled.
  bool queue_empty() { return wait_until([&] { return jobs_of(q_).empty(); }); }

  // Asks for the size first, then for the data. The result points into buf and holds only until
  // buf changes. It is null when the job is gone or its data outgrew the buffer between the two
  // calls, so pollers must test it. The extra byte keeps the buffer from being empty when the
  // first call reports no size.
  JOB_INFO_1W* job_info(DWORD id, std::vector<BYTE>& buf) {
    DWORD needed = 0;
    GetJobW(q_, id, 1, nullptr, 0, &needed);
    buf.assign(needed + 1, 0);
    if (!GetJobW(q_, id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) return nullptr;
    return reinterpret_cast<JOB_INFO_1W*>(buf.data());
  }

  // One document: each page a fill of its colour.
  static int print_fills(HDC dc, const char16_t* doc, std::vector<COLORREF> pages, const char16_t* output = nullptr) {
    // With a null output the job goes to the queue's port; a path makes it print to that file
    // instead. The id is returned unchecked by this function: a refused StartDocW shows up in the
    // expectations on the pages, and callers can test the id.
    DOCINFOW di{sizeof(DOCINFOW), doc, output, nullptr, 0};
    int id = StartDocW(dc, &di);
    for (COLORREF c : pages) {
      HBRUSH brush = CreateSolidBrush(c);
      // The previous brush goes back before the new one is deleted, because a GDI object must not
      // be deleted while a device context still has it selected.
      HGDIOBJ old = SelectObject(dc, brush);
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_TRUE(PatBlt(dc, 0, 0, kSize, kSize, PATCOPY));
      EXPECT_GT(EndPage(dc), 0);
      SelectObject(dc, old);
      DeleteObject(brush);
    }
    EXPECT_GT(EndDoc(dc), 0);
    return id;
  }

  std::filesystem::path dir_;
  HANDLE q_ = nullptr;
};

TEST_F(GdiPrint, PagesPlayThroughTheDriverInOrderWithTheirPixels) {
  HDC dc = CreateDCW(u"WINSPOOL", u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  // Capabilities come from the driver loaded in this process.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kSize);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), kSize);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 400);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  // The log is already complete here, before any document: the driver was loaded, asked for its
  // capabilities and unloaded again. There is no EnableSurface in it, so nothing is rendered in
  // the application's process.
  EXPECT_EQ(calls(::getpid()), (std::vector<std::string>{"attach", "EnableDriver", "EnablePDEV copies=1",
                                                         "CompletePDEV", "DisablePDEV", "DisableDriver", "detach"}));
  // QUERYESCSUPPORT takes the number of another escape as its input and answers whether that one
  // is supported, so the return value is the answer and not a success code.
  DWORD which = SETCOPYCOUNT;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&which), 0, nullptr), 1);
  which = 77;
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&which), 0, nullptr), 0);
  // A copy count set before the document is answered now and played first.
  int copies = 200, answer = 0;
  // 200 copies are asked for and 99 come back. The same 99 must appear in the spooler's SendPage
  // lines, which shows that the escape was recorded and given to the driver there too, as "Escape
  // 17 4" between StartDoc and the first StartPage.
  EXPECT_EQ(Escape(dc, SETCOPYCOUNT, 4, reinterpret_cast<LPCSTR>(&copies), &answer), 1);
  EXPECT_EQ(answer, 99);

  DOCINFOW di{sizeof(DOCINFOW), u"Doc A", nullptr, nullptr, 0};
  int id = StartDocW(dc, &di);
  ASSERT_GT(id, 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  EXPECT_TRUE(PatBlt(dc, 4, 4, 10, 10, PATCOPY));
  Picture pic;
  // The 3 x 2 picture is enlarged four times each way and covers x 20 to 31 and y 20 to 27. The
  // return value counts source rows, hence 2 and not 8.
  EXPECT_EQ(StretchDIBits(dc, 20, 20, 12, 8, 0, 0, 3, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY), 2);
  // The data starts with its length as a 16-bit little-endian word, 3 here, so the escape passes 2
  // + 3 = 5 bytes and returns 3. The literal is split because a hex escape takes in every hex
  // digit that follows, and A, B and C are hex digits.
  const char pass[] = "\x03\x00" "ABC";
  EXPECT_EQ(Escape(dc, PASSTHROUGH, 5, pass, nullptr), 3);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, kSize, kSize, BLACKNESS));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(red);
  ASSERT_TRUE(queue_empty());

  pid_t spooler = spooler_.pid();
  // The passthrough of page 1 is noted between StartPage and SendPage, at the place where it was
  // recorded. "EndDoc 0" marks a document that ended normally; the tests of failed and cancelled
  // jobs expect "EndDoc 1".
  EXPECT_EQ(calls(spooler),
            (std::vector<std::string>{"attach", "EnableDriver", "EnablePDEV copies=1", "CompletePDEV",
                                      "EnableSurface ok", "StartDoc Doc A " + std::to_string(id), "Escape 17 4",
                                      "StartPage", "Escape 19 5", "SendPage 1 copies=99", "StartPage",
                                      "SendPage 2 copies=99", "EndDoc 0", "DisableSurface", "DisablePDEV",
                                      "DisableDriver", "detach"}));
  // ABC comes before the page's own line because passthrough bytes go out when the escape is
  // played, while the page is written at SendPage.
  EXPECT_EQ(slurp(path("out.prn")), "ABCPAGE 1\nPAGE 2\n");

  // Page 1 as the engine draws those calls into a white page.
  HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kSize, kSize}, 3 * kSize, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* so = EngLockSurface(hs);
  // The paper is white, so the reference surface must be filled before anything is drawn on it.
  std::memset(so->pvBits, 0xFF, so->cjBits);
  // RECTL excludes its right and bottom edges: the 10 x 10 square at (4, 4) ends at 14. The
  // drawing functions return an error code, with 0 for success.
  ASSERT_EQ(k72::gdi::fill_rect(so, RECTL{4, 4, 14, 14}, RGB(255, 0, 0)), 0u);
  k72::gdi::StretchDib op;
  op.x_dest = 20, op.y_dest = 20, op.w_dest = 12, op.h_dest = 8, op.w_src = 3, op.h_src = 2;
  op.header = &pic.info.bmiHeader;
  op.bits = pic.bits.data();
  op.bits_size = pic.bits.size();
  ASSERT_EQ(k72::gdi::stretch_dib(so, op), 0u);
  // Built in the layout of the driver's page file, with the two dimensions in front, so that the
  // whole file can be compared at once.
  std::string want(8, '\0');
  int32_t dims[2] = {kSize, kSize};
  std::memcpy(want.data(), dims, 8);
  want.append(static_cast<const char*>(so->pvBits), so->cjBits);
  EngDeleteSurface(hs);
  std::string got = page(spooler, 1);
  ASSERT_EQ(got.size(), want.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of binary bytes.
  EXPECT_TRUE(got == want);
  // Skips the 8 bytes of dimensions, then counts whole rows and pixels: (5, 5) starts at 8 + (5 *
  // 48 + 5) * 3 = 743.
  auto pixel = [&](const std::string& p, int x, int y) { return p.substr(8 + (y * kSize + x) * 3, 3); };
  EXPECT_EQ(pixel(got, 5, 5), std::string("\x00\x00\xff", 3));      // the red square
  EXPECT_EQ(pixel(got, 20, 20), std::string("\x00\x00\xff", 3));    // top-left of the picture is red
  EXPECT_EQ(pixel(got, 31, 27), std::string("\x80\x80\x80", 3));    // bottom-right grey
  EXPECT_EQ(pixel(got, 40, 40), std::string("\xff\xff\xff", 3));    // untouched white
  std::string black = page(spooler, 2);
  ASSERT_EQ(black.size(), want.size());
  // Searching from offset 8 leaves out the dimensions, which are not zero; from there on, each
  // byte of a black page must be.
  EXPECT_EQ(black.find_first_not_of('\0', 8), std::string::npos);
}

// Text in both glyph modes the driver may choose; the page must be what the
// engine draws for the same run.
TEST_F(GdiPrint, TextReachesThePageInTheGlyphModeTheDriverAsks) {
  for (DWORD mode : {DWORD(FO_PATHOBJ), DWORD(FO_GLYPHBITS)}) {
    set_data(u"TestGlyphMode", mode);
    // Without this, the GlyphMode line looked for below could be the one left by the previous
    // round.
    std::filesystem::remove(dir_ / ("calls-" + std::to_string(spooler_.pid()) + ".log"));
    HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTW lf{};
    // A negative height asks for the size of the characters and not of the line cell, so the line
    // may come out taller than 20.
    lf.lfHeight = -20;
    std::u16string face = u"DejaVu Sans";
    // The copy brings no terminator; the zeroed structure supplies it, provided the name is
    // shorter than lfFaceName.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hg", 2, &extent));
    EXPECT_GT(extent.cx, 10);
    EXPECT_GT(extent.cy, 18);
    DOCINFOW di{sizeof(DOCINFOW), u"text", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(TextOutW(dc, 3, 4, u"Hg", 2));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    DeleteObject(font);
    ASSERT_TRUE(queue_empty());
    auto c = calls(spooler_.pid());
    EXPECT_NE(std::find(c.begin(), c.end(), "GlyphMode info=1 type=4"), c.end());  // an outline font

    HSURF hs = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kSize, kSize}, 3 * kSize, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(hs);
    std::memset(so->pvBits, 0xFF, so->cjBits);
    k72::gdi::TextRun run;
    // The run must repeat the position, font, text and background mode given to the device context
    // above, and be drawn in the same glyph mode, or the byte comparison with the page fails.
    run.x = 3, run.y = 4, run.font = lf, run.text = u"Hg", run.bk_mode = TRANSPARENT;
    ASSERT_EQ(k72::gdi::draw_text(so, run, mode), 0u);
    std::string want(static_cast<const char*>(so->pvBits), so->cjBits);
    EngDeleteSurface(hs);
    std::string got = page(spooler_.pid(), 1).substr(8);
    EXPECT_TRUE(got == want) << "mode " << mode;
    // These counts are bytes, not pixels: a black pixel adds three to dark. With black text on
    // white, a byte that is neither 0 nor 255 can only come from a blended edge, so grey tells
    // antialiased glyphs from one-bit ones.
    size_t dark = std::count(got.begin(), got.end(), '\0');
    size_t grey = std::count_if(got.begin(), got.end(), [](char b) { return b != 0 && b != '\xff'; });
    EXPECT_GT(dark, 30u);
    if (mode == FO_GLYPHBITS)
      EXPECT_EQ(grey, 0u);  // one-bit glyphs
    else
      EXPECT_GT(grey, 0u);  // antialiased outlines
  }
}

TEST_F(GdiPrint, OutputFileMakesAPrintToFileJob) {
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::u16string out = k72::to_utf16(path("label.prn"));
  ASSERT_GT(print_fills(dc, u"to file", {RGB(1, 2, 3)}, out.c_str()), 0);
  DeleteDC(dc);
  ASSERT_TRUE(queue_empty());
  EXPECT_EQ(slurp(path("label.prn")), "PAGE 1\n");
  EXPECT_EQ(slurp(path("out.prn")), "");
  // RGB(1, 2, 3) lies in the page as 3, 2, 1, since blue is stored first.
  EXPECT_EQ(page(spooler_.pid(), 1).substr(8, 3), "\x03\x02\x01");
}

// A queue whose driver has a printer interface DLL: it answers the devmode
// requests of DocumentPropertiesW and sees the device context's document
// events, and can refuse a document.
TEST_F(GdiPrint, PrinterInterfaceAnswersDevmodeRequestsAndSeesDocumentEvents) {
  std::u16string name = u"K72 Test Driver UI",
                 drv = k72::to_utf16(std::string(std::getenv("K72_BUILD_DIR")) + "/lib/gdi_test_driver.so"),
                 data = u"test.dat", ui = k72::to_utf16(std::string(std::getenv("K72_BUILD_DIR")) + "/lib/gdi_test_ui.so");
  // A second driver entry with the same driver library but a full path to an interface DLL. Q
  // keeps the first entry, so both kinds of queue can be compared in this test.
  DRIVER_INFO_2W driver{3, name.data(), nullptr, drv.data(), data.data(), ui.data()};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
  std::u16string printer = u"QU", port = u"FILE1";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pPortName = port.data();
  info.pDriverName = name.data();
  HANDLE qu = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(qu, nullptr) << GetLastError();
  // set_data writes to q_ only, so the new queue gets its page size by hand.
  DWORD size = kSize;
  std::u16string key = u"TestPageSize";
  ASSERT_EQ(SetPrinterDataW(qu, key.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&size), 4), DWORD(ERROR_SUCCESS));

  // Mode 0 asks only for the size of the buffer a caller must provide.
  ASSERT_EQ(DocumentPropertiesW(nullptr, qu, printer.data(), nullptr, nullptr, 0), LONG(sizeof(DEVMODEW)));
  DEVMODEW dm{}, in{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, qu, printer.data(), &dm, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(dm.dmCopies, 7);
  // 2 goes in and 3 comes out: the changed number shows that the interface DLL worked on the input
  // and that it was not merely copied to the output.
  in.dmCopies = 2;
  ASSERT_EQ(DocumentPropertiesW(nullptr, qu, printer.data(), &dm, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(dm.dmCopies, 3);
  // Each row changes what makes the call fail. An error of 0 means that only the return value is
  // checked.
  struct Refusal {
    HANDLE printer;
    DEVMODEW* out;
    DWORD mode, error;
  } refusals[] = {{nullptr, &dm, DM_OUT_BUFFER, ERROR_INVALID_HANDLE},
                  {qu, &dm, DM_IN_PROMPT | DM_OUT_BUFFER, ERROR_NOT_SUPPORTED},
                  {qu, nullptr, DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
                  {q_, &dm, DM_OUT_BUFFER, 0}};  // a driver without a loadable interface DLL
  for (const Refusal& r : refusals) {
    SetLastError(0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, r.printer, printer.data(), r.out, nullptr, r.mode), -1) << r.mode;
    if (r.error) {
      EXPECT_EQ(GetLastError(), r.error) << r.mode;
    }
  }

  // Sets the copies again after the calls above, since this devmode goes with the device context.
  // The 7 must turn up in the spooler's EnablePDEV line at the end of the test.
  dm.dmCopies = 7;
  HDC dc = CreateDCW(nullptr, u"QU", nullptr, &dm);
  ASSERT_NE(dc, nullptr) << GetLastError();
  std::u16string out = k72::to_utf16(path("events.prn"));
  int id = print_fills(dc, u"events", {RGB(1, 2, 3)}, out.c_str());
  ASSERT_GT(id, 0);
  DOCINFOW refused{sizeof(DOCINFOW), u"refused", nullptr, nullptr, 0};
  SetLastError(0);
  // The interface DLL turns this document down in its STARTDOCPRE event. That is why the event log
  // below has a second STARTDOCPRE with an empty output and no STARTDOCPOST after it.
  EXPECT_EQ(StartDocW(dc, &refused), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
  DeleteDC(dc);
  const std::string prn = path("events.prn");
  EXPECT_EQ(lines_of(slurp(dir_ / ("events-" + std::to_string(::getpid()) + ".log"))),
            (std::vector<std::string>{"STARTDOCPRE output=" + prn, "STARTDOCPOST job=" + std::to_string(id),
                                      "STARTPAGE", "ENDPAGE", "ENDDOCPRE", "ENDDOCPOST", "STARTDOCPRE output=",
                                      "DELETEDC"}));
  // queue_empty() watches q_, so this queue is polled directly.
  EXPECT_TRUE(wait_until([&] { return jobs_of(qu).empty(); }));
  EXPECT_EQ(slurp(path("events.prn")), "PAGE 1\n");
  auto c = calls(spooler_.pid());
  EXPECT_NE(std::find(c.begin(), c.end(), "EnablePDEV copies=7"), c.end());
  ClosePrinter(qu);
}

TEST_F(GdiPrint, FailedSendPageFailsTheJobWithTheDriversError) {
  // The stored value is the error the driver fails with. ERROR_WRITE_FAULT is 29, the number
  // expected in the job's status text below.
  set_data(u"TestFailSendPage", ERROR_WRITE_FAULT);
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Two pages are recorded, but the log must stop after SendPage 1: the failure ends the document
  // as aborted and the second page is never started.
  int id = print_fills(dc, u"fails", {RGB(0, 0, 0), RGB(0, 0, 0)});
  DeleteDC(dc);
  std::vector<BYTE> buf;
  // The status is set in the spooler at its own pace, and job_info may return null, so both are
  // handled inside the poll. buf is outside the lambda because the result points into it.
  ASSERT_TRUE(wait_until([&] {
    JOB_INFO_1W* j = job_info(id, buf);
    return j && (j->Status & JOB_STATUS_ERROR);
  }));
  JOB_INFO_1W* j = job_info(id, buf);
  ASSERT_NE(j->pStatus, nullptr);
  EXPECT_EQ(k72::to_utf8(j->pStatus), "printing failed: error 29");
  EXPECT_EQ(calls(spooler_.pid()),
            (std::vector<std::string>{"attach", "EnableDriver", "EnablePDEV copies=1", "CompletePDEV",
                                      "EnableSurface ok", "StartDoc fails " + std::to_string(id), "StartPage",
                                      "SendPage 1 copies=1", "EndDoc 1", "DisableSurface", "DisablePDEV",
                                      "DisableDriver", "detach"}));
  EXPECT_EQ(slurp(path("out.prn")), "");
  // It stays listed with its error until it is cancelled.
  ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_TRUE(queue_empty());
}

TEST_F(GdiPrint, CancelledJobIsSeenThroughEngCheckAbort) {
  // Makes the driver stay in SendPage of page 2 until it sees an abort. The job thus stands at a
  // known point, with page 1 done and page 3 not started, when the test cancels it.
  set_data(u"TestWaitAbort", 2);
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  int id = print_fills(dc, u"cancel me", {RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)});
  DeleteDC(dc);
  auto has = [&](const std::string& line) {
    auto c = calls(spooler_.pid());
    return std::find(c.begin(), c.end(), line) != c.end();
  };
  ASSERT_TRUE(wait_until([&] { return has("SendPage 2 copies=1"); }));
  EXPECT_FALSE(has("abort seen"));
  // The first page counts as printed while the second waits.
  JobView view{};
  ASSERT_TRUE(get_job(q_, id, view));
  EXPECT_EQ(view.pages_printed, 1u);
  EXPECT_EQ(view.total_pages, 3u);
  ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(queue_empty());
  // The job can leave the queue before the driver is unloaded, so the tail of the log is read only
  // once "detach" is there.
  ASSERT_TRUE(wait_until([&] { return has("detach"); }));
  auto c = calls(spooler_.pid());
  std::vector<std::string> tail(c.end() - 6, c.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"abort seen", "EndDoc 1", "DisableSurface", "DisablePDEV",
                                            "DisableDriver", "detach"}));
  EXPECT_FALSE(has("SendPage 3 copies=1"));
}

// Little-endian words and records of a recording, for malformed files.
std::string u32le(uint32_t v) {
  // Low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
// The size counts the payload alone and not the 8 bytes of type and size before it, so an empty
// record is 8 bytes long.
std::string record(uint32_t type, const std::string& payload) { return u32le(type) + u32le(payload.size()) + payload; }
// The words are the magic, the version, the header's length including any devmode, and the
// devmode's length. Without a devmode that is 16 and 0; the case with a 500-byte devmode below
// uses 16 + 500 and 500.
const std::string kHeader = "K72M" + u32le(1) + u32le(16) + u32le(0);
// Type 1 opens a page, 2 closes it and 6 ends the document. The cases below also use 3 for a
// bitmap and 4 for a fill.
const std::string kStart = record(1, ""), kEnd = record(2, ""), kDone = record(6, "");

TEST_F(GdiPrint, RestartedJobPlaysAgainFromItsStart) {
  set_data(u"TestWaitAbort", 2);
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  int id = print_fills(dc, u"again", {RGB(1, 1, 1), RGB(2, 2, 2)});
  DeleteDC(dc);
  auto count = [&](const std::string& line) {
    auto c = calls(spooler_.pid());
    return std::count(c.begin(), c.end(), line);
  };
  // The driver is now held in page 2 of the first run. Restarting releases it through the abort,
  // and the second run stops at the same page, so two SendPage 2 lines go with a single "abort
  // seen".
  ASSERT_TRUE(wait_until([&] { return count("SendPage 2 copies=1") == 1; }));
  ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_RESTART));
  ASSERT_TRUE(wait_until([&] { return count("SendPage 2 copies=1") == 2; }));
  EXPECT_EQ(count("StartDoc again " + std::to_string(id)), 2);
  EXPECT_EQ(count("abort seen"), 1);
  EXPECT_EQ(jobs_of(q_).size(), 1u);  // still queued, printing again
  ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_TRUE(queue_empty());
  // Page 1 was written once in each run. Page 2 was held both times and never reached the port.
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\nPAGE 1\n");
}

TEST_F(GdiPrint, MalformedRecordingsFailBeforeTheDriverIsLoaded) {
  // A complete recording is checked whole before the driver is loaded;
  // this queue plays complete jobs only, so each job is complete when it plays.
  ASSERT_TRUE(change_attributes(q_, PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST, 0));
  std::string fill = record(4, std::string(20, '\0'));
  // Two pixels of 24 bits take 6 bytes, padded to 8, so the two rows need 16. The case of missing
  // rows supplies 15, and the well-formed job further down the full 16.
  BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::string dib = std::string(36, '\0') + std::string(reinterpret_cast<const char*>(&h), 40);
  // Each case spoils one thing and keeps the rest plausible. In the last one the two size words of
  // the devmode, at offset 68, claim 220 + 36 = 256 bytes while only 72 were recorded.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another magic", "K72X" + kHeader.substr(4) + kStart + kEnd + kDone},
      {"a later version", "K72M" + u32le(2) + kHeader.substr(8) + kDone},
      {"devmode longer than the file", "K72M" + u32le(1) + u32le(16 + 500) + u32le(500) + kDone},
      {"a page that never ends", kHeader + kStart + kDone},
      {"no end of document", kHeader + kStart + fill + kEnd},
      {"drawing outside a page", kHeader + fill + kDone},
      {"bytes after the end", kHeader + kDone + "x"},
      {"an unknown record", kHeader + record(99, "") + kDone},
      {"a record cut short", kHeader + kStart + u32le(4) + u32le(20) + "abc"},
      {"bitmap rows missing", kHeader + kStart + record(3, dib + std::string(15, '\0')) + kEnd + kDone},
      {"devmode claiming more than was recorded", "K72M" + u32le(1) + u32le(16 + 72) + u32le(72) +
                                                       std::string(68, '\0') + u32le(220 | (36u << 16)) + kDone},
  };
  for (const Case& c : cases) {
    // Naming the recording's datatype makes the spooler play these bytes as a recorded document,
    // as if a device context had written them.
    std::u16string doc = u"garbage", type = k72::gdi::kRecordedDatatype;
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    DWORD id = StartDocPrinterW(q_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(id, 0u) << GetLastError();
    ASSERT_TRUE(write(q_, c.bytes));
    ASSERT_TRUE(EndDocPrinter(q_));
    std::vector<BYTE> buf;
    ASSERT_TRUE(wait_until([&] {
      JOB_INFO_1W* j = job_info(id, buf);
      return j && (j->Status & JOB_STATUS_ERROR);
    })) << c.what;
    // The log must stay empty over the whole loop; one case that got as far as loading the driver
    // would also make the later ones fail here.
    EXPECT_TRUE(calls(spooler_.pid()).empty()) << c.what;
    ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
  }
  // The same pieces well formed print.
  std::string good = kHeader + kStart + fill + record(3, dib + std::string(16, '\x7f')) + kEnd + kDone;
  std::u16string doc = u"good", type = k72::gdi::kRecordedDatatype;
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_NE(StartDocPrinterW(q_, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
  ASSERT_TRUE(write(q_, good));
  ASSERT_TRUE(EndDocPrinter(q_));
  ASSERT_TRUE(queue_empty());
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\n");

  // Played while spooled, a recording is checked page by page: a damaged
  // header still fails before the driver is loaded; a page damaged after a
  // good one fails the job once the good page is sent, and the driver's
  // document is ended as aborted.
  ASSERT_TRUE(change_attributes(q_, 0, PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST));
  // first is written, then the test waits for the given number of pages to come out, and only then
  // is rest written. The damage in the page cases thus arrives while the driver's document is
  // already open.
  struct Streamed {
    const char* what;
    std::string first, rest;
    size_t pages;
  } streamed[] = {
      {"another magic", "K72X" + kHeader.substr(4), kStart + kEnd + kDone, 0},
      {"drawing outside a page after a page", kHeader + kStart + fill + kEnd, fill + kDone, 1},
      {"a record cut short in the second page", kHeader + kStart + kEnd, kStart + u32le(4) + u32le(20) + "abc", 1},
  };
  for (const Streamed& c : streamed) {
    // The good job above has filled the log, so each case is judged by the lines added after this
    // count.
    const size_t calls_before = calls(spooler_.pid()).size();
    // Emptied so that the wait for "PAGE 1" below sees this case's page and not that of an earlier
    // job.
    std::ofstream(path("out.prn"), std::ios::trunc).flush();
    std::u16string doc = u"half good", type = k72::gdi::kRecordedDatatype;
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    DWORD id = StartDocPrinterW(q_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(id, 0u) << GetLastError();
    ASSERT_TRUE(write(q_, c.first));
    if (c.pages) {
      ASSERT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\n"; })) << c.what;
    }
    ASSERT_TRUE(write(q_, c.rest));
    ASSERT_TRUE(EndDocPrinter(q_));
    std::vector<BYTE> buf;
    ASSERT_TRUE(wait_until([&] {
      JOB_INFO_1W* j = job_info(id, buf);
      return j && (j->Status & JOB_STATUS_ERROR);
    })) << c.what;
    auto now = calls(spooler_.pid());
    // The minimum keeps the start within the vector should the log be shorter than before.
    std::vector<std::string> added(now.begin() + static_cast<long>(std::min(calls_before, now.size())), now.end());
    if (!c.pages) {
      EXPECT_TRUE(added.empty()) << c.what;
    } else {
      ASSERT_GE(added.size(), 5u) << c.what;
      EXPECT_EQ(std::vector<std::string>(added.end() - 5, added.end()),
                (std::vector<std::string>{"EndDoc 1", "DisableSurface", "DisablePDEV", "DisableDriver", "detach"}))
          << c.what;
      EXPECT_EQ(std::count(added.begin(), added.end(), "SendPage 1 copies=1"), 1) << c.what;
    }
    ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
    ASSERT_TRUE(queue_empty());
    // The next case takes its count from this log, so it must not start while the driver is still
    // writing to it: either nothing was added, or the last line is "detach".
    ASSERT_TRUE(wait_until([&] {
      auto c2 = calls(spooler_.pid());
      return c2.size() == calls_before || (!c2.empty() && c2.back() == "detach");
    }));
  }
}

// One page of a solid fill on an open document.
void fill_page(HDC dc, DWORD rop) {
  // Takes no brush, because BLACKNESS and WHITENESS ignore the selected one.
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, kSize, kSize, rop));
  EXPECT_GT(EndPage(dc), 0);
}

TEST_F(GdiPrint, PagesPlayWhileTheDocumentIsStillBeingSpooled) {
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"growing", nullptr, nullptr, 0};
  int id = StartDocW(dc, &di);
  ASSERT_GT(id, 0);
  // A page is played only once all its records are spooled.
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, kSize, kSize, BLACKNESS));
  // That something does not happen cannot be polled for, so a fixed pause gives a page played too
  // early the time to show itself in the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto has = [&](const std::string& line) {
    auto c = calls(spooler_.pid());
    return std::find(c.begin(), c.end(), line) != c.end();
  };
  EXPECT_FALSE(has("StartPage"));
  // Drawn after the pause on the same page: finding this white half in the page file proves that
  // the page was played with all its records.
  EXPECT_TRUE(PatBlt(dc, 0, 0, kSize / 2, kSize, WHITENESS));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\n"; }));
  // The page's count follows its bytes to the port.
  JobView view{};
  EXPECT_TRUE(wait_until([&] { return get_job(q_, id, view) && view.pages_printed == 1u; }));
  // Both flags at once: the application is still adding pages while the printer works on the
  // first.
  EXPECT_EQ(view.status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING), DWORD{JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING});
  EXPECT_EQ(view.pages_printed, 1u);
  // Page 1 as it was complete: black, its left half white.
  std::string page1 = page(spooler_.pid(), 1);
  ASSERT_EQ(page1.size(), 8u + kSize * kSize * 3);
  // The first row runs from white to black: its first pixel is at offset 8, its last at 8 + 47 * 3
  // = 149.
  EXPECT_EQ(page1.substr(8, 3), std::string("\xff\xff\xff", 3));
  EXPECT_EQ(page1.substr(8 + (kSize - 1) * 3, 3), std::string(3, '\0'));

  // A later job, spooled whole meanwhile, waits for this one: the queue's
  // order stays.
  HDC other = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  int later = print_fills(other, u"later", {RGB(7, 7, 7)});
  DeleteDC(other);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\n");
  fill_page(dc, WHITENESS);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_TRUE(queue_empty());
  // The last "PAGE 1" belongs to the later job, after both pages of the first one.
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\nPAGE 2\nPAGE 1\n");
  auto c = calls(spooler_.pid());
  auto first = std::find(c.begin(), c.end(), "StartDoc growing " + std::to_string(id));
  auto second = std::find(c.begin(), c.end(), "StartDoc later " + std::to_string(later));
  EXPECT_TRUE(first != c.end() && second != c.end() && first < second);
}

// The idle limit counts only the time the printer waits on the client: a
// driver slower with its page than the limit does not make the open
// document idle.
TEST_F(GdiPrint, ADriverWorkingOnAPageIsNotTheDocumentsIdleness) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD one_second = 1;
  ASSERT_EQ(RegSetValueExW(key, u"DocumentIdleTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one_second),
                           sizeof one_second),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The handle is closed before the restart, and the pointer cleared so that the destructor does
  // not close it again if an assertion ends the test before it is reopened. The registry value is
  // written before the restart.
  ClosePrinter(q_);
  q_ = nullptr;
  restart();
  std::u16string name = u"Q";
  // Full access is asked for because set_data changes the queue's data through this handle.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &q_, &all));
  // 1500 ms in SendPage is longer than the idle limit of 1 s set above. If that time counted as
  // idleness, the second page would have no open document left to go to.
  set_data(u"TestSlowSendPage", 1500);
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"slow driver", nullptr, nullptr, 0};
  int id = StartDocW(dc, &di);
  ASSERT_GT(id, 0);
  fill_page(dc, BLACKNESS);
  // The client waits while the driver takes 1.5 s over the page.
  ASSERT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\n"; }));
  fill_page(dc, WHITENESS);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_TRUE(queue_empty());
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\nPAGE 2\n");
}

// A job played while spooled keeps the rules of pausing: a held queue and
// a paused job print nothing, also of pages already spooled, until resumed.
TEST_F(GdiPrint, HeldQueueAndPausedJobWaitAlsoWhileSpooling) {
  for (bool hold_queue : {true, false}) {
    std::ofstream(path("out.prn"), std::ios::trunc).flush();
    // The queue is held before the document exists, but a job can be paused only once StartDocW
    // has given its id, hence the two separate branches.
    if (hold_queue) {
      ASSERT_TRUE(SetPrinterW(q_, 0, nullptr, PRINTER_CONTROL_PAUSE));
    }
    HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"held", nullptr, nullptr, 0};
    int id = StartDocW(dc, &di);
    ASSERT_GT(id, 0);
    if (!hold_queue) {
      ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_PAUSE));
    }
    fill_page(dc, BLACKNESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slurp(path("out.prn")), "") << (hold_queue ? "held queue" : "paused job");
    if (hold_queue) {
      ASSERT_TRUE(SetPrinterW(q_, 0, nullptr, PRINTER_CONTROL_RESUME));
    } else {
      ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_RESUME));
    }
    // The document is still open here, so the page must come out on resuming alone, without
    // waiting for EndDoc.
    EXPECT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\n"; }))
        << (hold_queue ? "held queue" : "paused job");
    fill_page(dc, WHITENESS);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_TRUE(queue_empty());
    EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\nPAGE 2\n");
  }
}

TEST_F(GdiPrint, JobCancelledOrLostWhileSpoolingEndsCleanly) {
  const std::vector<std::string> clean_end{"EndDoc 1", "DisableSurface", "DisablePDEV", "DisableDriver", "detach"};
  auto tail = [&] {
    auto c = calls(spooler_.pid());
    // With fewer than five lines the whole log is returned, as end() - 5 would lie before its
    // start; the comparison is then simply false and the wait goes on.
    return c.size() < clean_end.size() ? c : std::vector<std::string>(c.end() - 5, c.end());
  };
  // Cancelled after its first page played: the driver's document ends as
  // aborted and the application's next page is refused.
  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"cancelled", nullptr, nullptr, 0};
  int id = StartDocW(dc, &di);
  ASSERT_GT(id, 0);
  fill_page(dc, BLACKNESS);
  ASSERT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\n"; }));
  ASSERT_TRUE(SetJobW(q_, id, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(queue_empty());
  ASSERT_TRUE(wait_until([&] { return tail() == clean_end; }));
  EXPECT_LE(StartPage(dc), 0);
  // The result is not checked: the job is gone already, and the call only closes the document on
  // the application's side.
  EndDoc(dc);
  DeleteDC(dc);

  // A client that dies after its first page: the same, and the queue prints on.
  int ready[2], go[2];
  // The child reports on ready that its page is recorded, then waits on go. It therefore dies only
  // after the parent has seen the page printed, with the document still open.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = fork();
  if (child == 0) {
    HDC cdc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
    DOCINFOW cdi{sizeof(DOCINFOW), u"lost", nullptr, nullptr, 0};
    // The child answers through its exit code, because a failed test assertion there would not be
    // counted in the parent.
    if (!cdc || StartDocW(cdc, &cdi) <= 0 || StartPage(cdc) <= 0 || !PatBlt(cdc, 0, 0, kSize, kSize, BLACKNESS) ||
        EndPage(cdc) <= 0)
      _exit(1);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) _exit(2);
    // _exit skips destructors and exit handlers, so the child does not tear down the fixture it
    // shares with the parent by the fork.
    _exit(0);  // no EndDoc, no DeleteDC
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_TRUE(wait_until([&] { return slurp(path("out.prn")) == "PAGE 1\nPAGE 1\n"; }));
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  ASSERT_TRUE(queue_empty());
  ASSERT_TRUE(wait_until([&] { return tail() == clean_end; }));
  HDC next = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  print_fills(next, u"next", {RGB(1, 2, 3)});
  DeleteDC(next);
  ASSERT_TRUE(queue_empty());
  EXPECT_EQ(slurp(path("out.prn")), "PAGE 1\nPAGE 1\nPAGE 1\n");
}

TEST_F(GdiPrint, ApplicationSideRefusals) {
  SetLastError(0);
  EXPECT_EQ(CreateDCW(nullptr, u"No such queue", nullptr, nullptr), nullptr);
  EXPECT_NE(GetLastError(), 0u);

  // An information context answers questions about the device but cannot start a document.
  HDC ic = CreateICW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, VERTRES), kSize);
  DOCINFOW di{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocW(ic, &di), SP_ERROR);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_FALSE(DeleteDC(ic));

  HDC dc = CreateDCW(nullptr, u"Q", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));  // no page open
  EXPECT_EQ(StartPage(dc), SP_ERROR);                // no document open
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  Picture pic;
  // The bitmap is otherwise valid, so the 0 comes from the depth alone; the depth is then put back
  // so that the next refusal comes from the raster operation.
  pic.info.bmiHeader.biBitCount = 8;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY), 0);
  pic.info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCINVERT), 0);
  // The first two bytes give the length of the data, little-endian. 3 with three bytes following
  // passes; 5 with three bytes and a length of 0 are invalid data; a length with nothing after it
  // is an invalid parameter.
  struct Pass {
    std::string in;
    int result;
    DWORD error;
  } passes[] = {{std::string("\x03\x00" "ABC", 5), 3, 0},
                {std::string("\x05\x00" "ABC", 5), 0, ERROR_INVALID_DATA},
                {std::string("\x00\x00" "A", 3), 0, ERROR_INVALID_DATA},
                {std::string("\x01\x00", 2), 0, ERROR_INVALID_PARAMETER}};
  for (const Pass& p : passes) {
    SetLastError(0);
    EXPECT_EQ(Escape(dc, PASSTHROUGH, static_cast<int>(p.in.size()), p.in.data(), nullptr), p.result);
    EXPECT_EQ(GetLastError(), p.error);
  }
  // Tests one limit per round: width 0 goes with a height one above the maximum, and the width one
  // above its maximum goes with an ordinary height of 16.
  for (LONG width : {0, k72::gdi::kMaxFontWidth + 1}) {
    LOGFONTW huge{};
    huge.lfHeight = width ? -16 : -(k72::gdi::kMaxFontHeight + 1);
    huge.lfWidth = width;
    HFONT font = CreateFontIndirectW(&huge);
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1)) << "width " << width;
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(queue_empty());
}

}  // namespace

// Drawing text fills the font libraries' caches; they are emptied at the
// end so that leak checking sees only leaks of this code.
namespace {
// A global environment is torn down once, after the last test of the program.
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override { k72::gdi::release_font_caches(); }
};
// The framework takes ownership of the object and deletes it. Registering it while this variable
// is initialised puts it in place before main runs the tests.
const auto* const font_caches = ::testing::AddGlobalTestEnvironment(new FontCaches);
}  // namespace
