// The fixture of the user interface's tests on spooler queues whose port is
// the printer emulator: the sample colour package installed, the DLL's
// start-up state made for the root, a queue of its own per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/sheet_host.h"
#include "install.h"
#include "opmemo.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72b_ui.h"
#include "k72test/emulator_process.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "settings_store.h"
#include "von.h"

extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO, LPARAM);
}

namespace ui_test {

namespace fs = std::filesystem;

inline int queue_counter = 0;

inline std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::vector<std::u16string> message_texts() {
  std::vector<std::u16string> out;
  for (const auto& box : k72::ui::message_box_log()) out.push_back(box.text);
  return out;
}

// Installs a copy of the sample colour package named name (eight digits,
// "B", two digits) with the ROVU-IDs ids ("21 11": photo, other, hex);
// secondHue adds a second photo hue "Vivid" on the other CMYK profile.
inline void install_package_copy(const fs::path& work, const std::string& name, const std::string& ids,
                                 bool secondHue) {
  const std::string sample = "20070417B00";
  fs::path copy = work / name;
  fs::copy(colourpack::built_package_dir(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // The setdata files carry the package's name.
  for (const auto& e : fs::directory_iterator(copy / "Setdata")) {
    std::string file = e.path().filename().string();
    if (file.rfind(sample, 0) == 0) fs::rename(e.path(), copy / "Setdata" / (name + file.substr(sample.size())));
  }
  std::ifstream in(copy / "color.ini");
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::string ini = text.str();
  // The first line: tag, family, name, the two ROVU-IDs, then the rest.
  size_t at = ini.find(sample);
  ASSERT_NE(at, std::string::npos);
  size_t idsEnd = ini.find(' ', ini.find(' ', at + sample.size() + 1) + 1);
  ini.replace(at, idsEnd - at, name + " " + ids);
  if (secondHue) {
    const std::string hue = "1                                   ; hue entries\nStandard ps_cmyk.icc\n";
    size_t hueAt = ini.find(hue);
    ASSERT_NE(hueAt, std::string::npos);
    ini.replace(hueAt, hue.size(), "2 ; hue entries\nStandard ps_cmyk.icc\nVivid default_cmyk.icc\n");
  }
  std::ofstream(copy / "color.ini", std::ios::trunc) << ini;
  std::string error;
  ASSERT_FALSE(colourpack::install_package(copy, error).empty()) << error;
}

// A queue on the emulator's socket, the sample colour package installed
// and the DLL's start-up state made for the root. Every test uses a queue
// name of its own, as records live as long as the process.
class UiPrinter : public ::testing::Test {
 protected:
  void start(const std::string& printer_json, const std::string& port = "USB001", const std::string& extra = "") {
    std::string error;
    fs::path installed = colourpack::install_package(colourpack::built_package_dir(), error);
    ASSERT_FALSE(installed.empty()) << error;
    // The common application data folder exists on every installed system.
    auto programData = k72::to_host_path(k72::program_data_dir());
    ASSERT_TRUE(programData);
    fs::create_directories(*programData);
    VON_Init();
    CI_GetColoriniInfo();
    InitDeviceDescriptionCache();
    ASSERT_NE(CI_FirstPackage()->next, nullptr) << "no colour package";
    fs::path sock = root.path() / "emu.sock";
    state = root.path() / "emu-state";
    fs::path scenario = root.write_file("scenario.json", "{\"printer\": " + printer_json + extra + "}");
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({port, "socket", sock.string()}), 0u);
    name = u"K72 ui " + k72::to_utf16(std::to_string(++queue_counter));
    k72::spooler::Queue queue;
    queue.name = k72::to_utf8(name);
    queue.port = port;
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr)) << GetLastError();
    k72::ui::clear_message_box_log();
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
    CI_FreeColoriniInfo();
    DestroyDeviceDescriptionCache();
  }

  int count_commands(const std::string& text) {
    int n = 0;
    for (const auto& line : lines_of(state / "commands.log"))
      if (line.rfind(text, 0) == 0) ++n;
    return n;
  }
  Uidata* record() { return UID_GetNodeAddress(name.c_str()); }
  DWORD printer_dword(LPCWSTR value, DWORD missing = 0xDEADBEEF) {
    DWORD type = 0, data = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, reinterpret_cast<LPBYTE>(&data), 4, &needed) !=
        ERROR_SUCCESS)
      return missing;
    return data;
  }
  void write_switch(LPCWSTR switchName, const char* text) {
    auto dir = k72::to_host_path(std::u16string_view(logdir));
    ASSERT_TRUE(dir);
    fs::create_directories(*dir);
    std::ofstream(*dir / k72::to_utf8(switchName)) << text;
  }
  // The devmode size query an application's print dialog makes first.
  LONG size_query(DWORD cbOut) {
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = printer;
    h.pszPrinterName = name.data();
    h.cbOut = cbOut;
    return DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h));
  }
  DWORD attributes() {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return 0xDEADBEEF;
    return reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes;
  }
  void set_attributes(DWORD value) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
    DWORD needed = 0;
    GetPrinterW(admin, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(admin, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = value;
    info->pSecurityDescriptor = nullptr;
    EXPECT_TRUE(SetPrinterW(admin, 2, buffer.data(), 0)) << GetLastError();
    ClosePrinter(admin);
  }
  // A printer-data value as stored: its type and bytes (type 0 when absent).
  std::vector<BYTE> printer_value(LPCWSTR value, DWORD* type) {
    std::vector<BYTE> data(1024);
    DWORD needed = 0;
    *type = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value), type, data.data(), static_cast<DWORD>(data.size()),
                        &needed) != ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }
  // Writes a printer-data value as an administrator would.
  void set_printer_value(LPCWSTR value, DWORD type, const void* data, DWORD cb) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(value), type, static_cast<LPBYTE>(const_cast<void*>(data)), cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  }
  void set_printer_dword_value(LPCWSTR value, DWORD data) { set_printer_value(value, REG_DWORD, &data, 4); }
  void set_printer_text(LPCWSTR value, std::u16string_view text) {
    std::u16string copy(text);
    set_printer_value(value, REG_SZ, copy.c_str(), static_cast<DWORD>((copy.size() + 1) * 2));
  }
  // The emulator's memo records as stored (256 x 512 bytes), or empty.
  std::vector<BYTE> memo_file() {
    std::ifstream in(state / "memo.bin", std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static const opmemo* memo_record(const std::vector<BYTE>& memo, int number) {
    return reinterpret_cast<const opmemo*>(memo.data() + static_cast<size_t>(number) * OPMEMO_SIZE);
  }
  // The printing preferences of the queue, modeless on this thread, with
  // body driving them; the sheet closes unapplied unless body applied.
  // Returns the number of pages.
  int preferences(const std::function<void(HWND sheet)>& body) {
    std::vector<BYTE> out(sizeof(PrinterDevmode));
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = printer;
    h.pszPrinterName = name.data();
    h.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
    h.cbOut = static_cast<DWORD>(out.size());
    h.fMode = DM_IN_PROMPT | DM_OUT_BUFFER;
    k72::sheet::Options options;
    options.shown = [&](HWND sheet, int) { body(sheet); };
    DWORD result = 0;
    return k72::sheet::run(nullptr, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&h), &result, options);
  }
  static std::vector<std::u16string> tabs(HWND sheet) {
    return k72::ui::view(GetDlgItem(sheet, IDC_PROPSHEET_TAB)).items;
  }
  // Shows the page at index (as a click on its tab) and returns it.
  static HWND show_page(HWND sheet, int index) {
    k72::ui::select(GetDlgItem(sheet, IDC_PROPSHEET_TAB), index);
    return PropSheet_GetCurrentPageHwnd(sheet);
  }
  static bool apply(HWND sheet) { return k72::ui::click(GetDlgItem(sheet, ID_APPLY_NOW)); }

  std::vector<UiPage> pages() {
    UiPage list[6];
    int n = document_page_list(record(), list);
    return std::vector<UiPage>(list, list + n);
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path state;
  std::u16string name;
  HANDLE printer = nullptr;
};

inline constexpr const char* kUsbPrinter =
    R"({"firmware": "6001", "fpga": "0105", "hct": "0203", "serial": 123456,
        "ribbon": {"type": 1, "kind": 0, "remaining": 77}, "film": {"kind": 0, "remaining": 66},
        "life_count": 4242, "head_rank": 3, "counters": {"index": 1, "head": [5, 1200], "platen": [7, 1100]}})";

}  // namespace ui_test
