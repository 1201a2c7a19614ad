// Driver data files made to measure for the device description tests and
// the fuzz replay: a header filled in field by field and a variable part.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devdesc.h"
#include "devmode.h"

namespace ddtest {

struct DataFile {
  DeviceDescription header{};
  std::vector<BYTE> extra;

  // The file's bytes; the variable size is taken from the variable part
  // unless set explicitly.
  std::string bytes(bool keepVariableSize = false) const {
    DeviceDescription h = header;
    if (!keepVariableSize) h.cbVariable = static_cast<WORD>(extra.size());
    std::string out(reinterpret_cast<const char*>(&h), DD_HEADER_SIZE);
    out.append(reinterpret_cast<const char*>(extra.data()), extra.size());
    return out;
  }
  // Appends a form table and points the header at it.
  void set_forms(const std::vector<DeviceForm>& forms) {
    header.cForms = static_cast<WORD>(forms.size());
    header.cbFormEntry = DD_FORM_ENTRY_SIZE;
    header.offForms = static_cast<DWORD>(DD_HEADER_SIZE + extra.size());
    const BYTE* p = reinterpret_cast<const BYTE*>(forms.data());
    extra.insert(extra.end(), p, p + forms.size() * sizeof(DeviceForm));
  }
  void set_pens(const std::vector<WORD>& pens) {
    header.cPenEntries = static_cast<WORD>(pens.size());
    header.cbPenEntry = DD_PEN_ENTRY_SIZE;
    header.offPens = static_cast<DWORD>(DD_HEADER_SIZE + extra.size());
    const BYTE* p = reinterpret_cast<const BYTE*>(pens.data());
    extra.insert(extra.end(), p, p + pens.size() * sizeof(WORD));
  }
};

inline DeviceForm form(const char* name, LONG cx, LONG cy, LONG left = 0, LONG top = 0, LONG right = 0,
                       LONG bottom = 0) {
  DeviceForm f{};
  std::memcpy(f.szName, name, std::min(std::strlen(name), sizeof(f.szName)));
  f.cx = cx;
  f.cy = cy;
  f.left = left;
  f.top = top;
  f.right = right;
  f.bottom = bottom;
  return f;
}

// A raster colour disc printer like the K-72B: a 120 mm square at 400 dpi
// with the "CD-R" form.
inline DataFile disc_printer() {
  DataFile d;
  std::memcpy(d.header.Signature, DD_SIGNATURE, 4);
  d.header.wVersion = DD_VERSION;
  std::strcpy(d.header.szDeviceName, "Test Disc Printer");
  d.header.cxDevice = 120000;
  d.header.cyDevice = 120000;
  d.header.flDevice = DDF_RASTER | DDF_COLOR;
  d.header.xRasterDPI = d.header.yRasterDPI = 400;
  d.header.xDeviceDPI = d.header.yDeviceDPI = 400;
  d.header.wMaxScale = 400;
  d.header.cMaxCopies = 999;
  d.header.cPrintQualities = 1;
  d.header.lHTPatternSize = 7;
  d.set_forms({form("CD-R", 120000, 120000)});
  return d;
}

// A pen device (flag bit 0 clear) with a pen table and an opaque first table.
inline DataFile pen_plotter() {
  DataFile d = disc_printer();
  d.header.flDevice = 0;
  d.header.cxDevice = 300000;
  d.header.cyDevice = 0;  // roll
  d.header.cPens = 8;
  d.header.wFirstKind = DD_FIRST_TABLE_KIND;
  d.header.cFirst = 4;
  d.header.offFirst = static_cast<DWORD>(DD_HEADER_SIZE + d.extra.size());
  for (char c : std::string("IN;", 4)) d.extra.push_back(static_cast<BYTE>(c));
  d.set_pens({1, 2, 3, 11, 7, 0xFFFF});
  return d;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace ddtest
