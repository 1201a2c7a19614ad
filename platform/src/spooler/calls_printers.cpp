// Printer handles, printer records and printer data.
#include <unistd.h>

#include <algorithm>

#include "client.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "pack.h"
#include "win/winreg.h"

using namespace k72::spool;

namespace {

// The key behind the calls that take no key name. Each of them is the keyed call with this key
// filled in.
const char16_t* kDriverDataKey = u"PrinterDriverData";

std::u16string wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Levels 1, 2, 4 and 5 are known; another level leaves *needed and *returned unwritten.
// GetPrinterW passes a null returned, as it has no count to give.
BOOL pack_printers(DWORD level, const std::vector<PrinterRec>& list, LPBYTE buf, DWORD cb, LPDWORD needed,
                   LPDWORD returned) {
  BOOL ok = FALSE;
  switch (level) {
    case 1:
      ok = pack_records<PRINTER_INFO_1W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
        const auto& rec = list[i];
        r.Flags = 0x00080000;  // PRINTER_ENUM_ICON8: a local printer
        // Name, driver and location are joined by commas, and an empty part keeps its comma:
        // "Office", "DriverA" and no location give "Office,DriverA,".
        r.pDescription = p.str(rec.name + u"," + rec.driver + u"," + rec.location);
        r.pName = p.str(rec.name);
        r.pComment = p.str(rec.comment);
      }, returned);
      break;
    case 2:
      ok = pack_records<PRINTER_INFO_2W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
        const auto& rec = list[i];
        r.pServerName = nullptr;
        r.pPrinterName = p.str(rec.name);
        r.pShareName = p.str(rec.share);
        r.pPortName = p.str(rec.port);
        r.pDriverName = p.str(rec.driver);
        r.pComment = p.str(rec.comment);
        r.pLocation = p.str(rec.location);
        // A record without settings gets a null pointer, so callers must test it before reading
        // the structure.
        r.pDevMode = rec.devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(p.bytes(rec.devmode));
        r.pSepFile = p.str(rec.sepfile);
        r.pPrintProcessor = p.str(rec.print_processor);
        r.pDatatype = p.str(rec.datatype);
        r.pParameters = p.str(rec.parameters);
        r.pSecurityDescriptor = nullptr;
        r.Attributes = rec.attributes;
        r.Priority = rec.priority;
        r.DefaultPriority = rec.default_priority;
        r.StartTime = rec.start_time;
        r.UntilTime = rec.until_time;
        r.Status = rec.status;
        r.cJobs = rec.jobs;
        r.AveragePPM = rec.average_ppm;
      }, returned);
      break;
    case 4:
      ok = pack_records<PRINTER_INFO_4W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
        r.pPrinterName = p.str(list[i].name);
        r.pServerName = nullptr;
        r.Attributes = list[i].attributes;
      }, returned);
      break;
    case 5:
      ok = pack_records<PRINTER_INFO_5W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
        r.pPrinterName = p.str(list[i].name);
        r.pPortName = p.str(list[i].port);
        r.Attributes = list[i].attributes;
        // Both timeouts are fixed and the same for each printer; they don't come from the record.
        r.DeviceNotSelectedTimeout = 15000;
        r.TransmissionRetryTimeout = 45000;
      }, returned);
      break;
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
  return ok;
}

// Reads a PRINTER_INFO_2W into the record form the service takes.
PrinterRec from_info2(const PRINTER_INFO_2W& i) {
  // The server name, the security descriptor and the running figures (status, job count, pages per
  // minute) are not taken over from the caller.
  PrinterRec r;
  r.name = wide(i.pPrinterName);
  r.share = wide(i.pShareName);
  r.port = wide(i.pPortName);
  r.driver = wide(i.pDriverName);
  r.comment = wide(i.pComment);
  r.location = wide(i.pLocation);
  r.devmode = devmode_bytes(i.pDevMode);
  r.sepfile = wide(i.pSepFile);
  r.print_processor = wide(i.pPrintProcessor);
  r.datatype = wide(i.pDatatype);
  r.parameters = wide(i.pParameters);
  r.attributes = i.Attributes;
  r.priority = i.Priority;
  r.default_priority = i.DefaultPriority;
  r.start_time = i.StartTime;
  r.until_time = i.UntilTime;
  return r;
}

// Opens a handle on a fresh connection with the given first request.
HANDLE open_with(const Writer& w) {
  // The connection becomes the handle's own: on success it stays open and goes to register_handle.
  // This is why the first request is sent with round_trip on the new descriptor and not through an
  // existing handle.
  int fd = connect_service();
  if (fd < 0) return nullptr;
  Reply reply = round_trip(fd, w);
  if (reply.error != 0) {
    ::close(fd);
    // Set after the close, so that the service's error is what the caller sees.
    SetLastError(reply.error);
    return nullptr;
  }
  Reader r = reply.fields();
  // The reply begins with the kind of handle that was opened, which OpenPrinterW looks at
  // afterwards.
  auto kind = static_cast<HandleKind>(r.u32());
  return register_handle(fd, kind);
}

// One named value as the service sends it: the type is a registry type such as REG_DWORD, and the
// data is raw bytes.
struct DataEntry {
  std::u16string name;
  DWORD type;
  std::vector<uint8_t> data;
};

// Fetches all values under one key and adds them to out. Errors are returned and not put in the
// last error, because the printer data calls hand their codes straight back.
DWORD enum_data(HANDLE h, LPCWSTR key, std::vector<DataEntry>& out) {
  Writer w = request(Op::kEnumData);
  w.str(wide(key));
  Reply reply = call(h, w);
  if (reply.error != 0) return reply.error;
  Reader r = reply.fields();
  uint32_t n = r.u32();
  // The count comes from the reply, so the loop also stops as soon as reading fails; a count
  // larger than the data can't keep it running.
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    DataEntry e;
    e.name = r.str();
    e.type = r.u32();
    e.data = r.blob();
    out.push_back(std::move(e));
  }
  // A reply that ends early counts as a broken service. out may hold some entries then, so callers
  // must use it only on success.
  return r.ok() ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
}

}  // namespace

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  // The fields must be written in this order: name, data type, access, defaults flag, settings.
  Writer w = request(Op::kOpenPrinter);
  w.opt(pPrinterName);
  w.opt(pDefault ? pDefault->pDatatype : nullptr);
  w.u32(pDefault ? pDefault->DesiredAccess : 0);
  // Tells the service whether defaults were given at all. An access of 0 is sent in both cases and
  // could not show it.
  w.u32(pDefault ? 1 : 0);
  w.blob(devmode_bytes(pDefault ? pDefault->pDevMode : nullptr));
  *phPrinter = open_with(w);
  // The name is kept as the caller wrote it and only for a printer handle. GetPrinterDataExW needs
  // it to look for values set for this thread.
  if (auto* h = static_cast<ClientHandle*>(*phPrinter); h && h->kind == HandleKind::Printer && pPrinterName)
    h->printer = pPrinterName;
  return *phPrinter ? TRUE : FALSE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  ClientHandle* h = find_handle(hPrinter);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A clean close ends an open document; a connection that just breaks
  // aborts it.
  call(h, request(Op::kClose));
  // The reply to the close request is not looked at, so the handle is given up here even if the
  // service no longer answers.
  close_handle(h);
  return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The record is fetched before the level is checked in pack_printers, so a bad handle is
  // reported ahead of a bad level.
  Reply reply = call(hPrinter, request(Op::kGetPrinter));
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  std::vector<PrinterRec> one(1);
  get(r, one[0]);
  return pack_printers(Level, one, pPrinter, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  // Starts out with default fields, and each level fills only those it has. Level 4, for example,
  // sets the name and attributes.
  PrinterRec rec;
  switch (Level) {
    case 0:
      // Level 0 is a bare command: the pointer is not read and the default record is sent.
      break;
    case 2:
      // A null record only leaves the switch here; the test after it then refuses the call, for
      // this level and for 4 and 5.
      if (!pPrinter) break;
      rec = from_info2(*reinterpret_cast<PRINTER_INFO_2W*>(pPrinter));
      break;
    case 4:
      if (!pPrinter) break;
      rec.name = wide(reinterpret_cast<PRINTER_INFO_4W*>(pPrinter)->pPrinterName);
      rec.attributes = reinterpret_cast<PRINTER_INFO_4W*>(pPrinter)->Attributes;
      break;
    case 5:
      if (!pPrinter) break;
      rec.name = wide(reinterpret_cast<PRINTER_INFO_5W*>(pPrinter)->pPrinterName);
      rec.port = wide(reinterpret_cast<PRINTER_INFO_5W*>(pPrinter)->pPortName);
      rec.attributes = reinterpret_cast<PRINTER_INFO_5W*>(pPrinter)->Attributes;
      break;
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
  if (Level != 0 && !pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Writer w = request(Op::kSetPrinter);
  // The level goes along with the record, because the record alone doesn't show which fields were
  // given and which are just defaults.
  w.u32(Level).u32(Command);
  put(w, rec);
  return finish(call(hPrinter, w));
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  std::vector<PrinterRec> list;
  // A request by name with no name given counts as local. PRINTER_ENUM_NAME with a null Name
  // therefore lists this machine's printers.
  bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) ||
               ((Flags & PRINTER_ENUM_NAME) && (!Name || !*Name));
  if (local && (!Name || !*Name)) {
    Reply reply = call(request(Op::kEnumPrinters));
    if (!finish(reply)) return FALSE;
    Reader r = reply.fields();
    list = get_list<PrinterRec>(r);
    if (Flags & PRINTER_ENUM_DEFAULT) {
      // Cuts the list down to the first printer marked as default. If there is none the list
      // becomes empty, and the call goes on to pack no entries.
      auto def = std::find_if(list.begin(), list.end(),
                              [](const PrinterRec& p) { return p.attributes & PRINTER_ATTRIBUTE_DEFAULT; });
      list = def == list.end() ? std::vector<PrinterRec>{} : std::vector<PrinterRec>{*def};
    }
  } else if (Name && *Name) {
    SetLastError(ERROR_INVALID_NAME);  // no print servers other than this one
    return FALSE;
  }
  // Flags that ask for nothing local, with no name given, also arrive here with an empty list.
  return pack_printers(Level, list, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (pName && *pName) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // Must precede the cast below, which takes the pointer for a level 2 record.
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Writer w = request(Op::kAddPrinter);
  put(w, from_info2(*reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)));
  // The connection that added the printer stays open as the new handle, so the caller need not
  // open it again but does have to close it.
  return open_with(w);
}

// Asks the service to delete the printer. The handle stays registered here, so ClosePrinter is
// still to be called.
BOOL WINAPI DeletePrinter(HANDLE hPrinter) { return finish(call(hPrinter, request(Op::kDeletePrinter))); }

DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                               DWORD nSize, LPDWORD pcbNeeded) {
  // A value this thread sees for this printer alone (a job's own settings).
  if (ClientHandle* h = find_handle(hPrinter); h && !h->printer.empty() && pKeyName && pValueName) {
    if (const auto* v = k72::spooler::DataOverlay::find(h->printer, pKeyName, pValueName)) {
      if (pType) *pType = v->type;
      if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(v->data.size());
      // Type and size are already stored, so a failed call tells the caller how much room to
      // provide. A value of 4 bytes with nSize 0 gives ERROR_MORE_DATA and a needed size of 4; an
      // empty value succeeds even with a null buffer.
      if (nSize < v->data.size() || (!pData && !v->data.empty())) return ERROR_MORE_DATA;
      if (!v->data.empty()) std::memcpy(pData, v->data.data(), v->data.size());
      return ERROR_SUCCESS;
    }
  }
  Writer w = request(Op::kGetData);
  w.str(wide(pKeyName)).str(wide(pValueName));
  Reply reply = call(hPrinter, w);
  if (reply.error != 0) return reply.error;
  Reader r = reply.fields();
  DWORD type = r.u32();
  std::vector<uint8_t> data = r.blob();
  // Checked before any output is written, so a damaged reply doesn't leave the caller a made-up
  // type or size.
  if (!r.ok()) return RPC_S_SERVER_UNAVAILABLE;
  if (pType) *pType = type;
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(data.size());
  // The same rule as for a thread's own value above, so callers can't tell the two sources apart
  // by their results.
  if (nSize < data.size() || (!pData && !data.empty())) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
  return GetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                               DWORD cbData) {
  // A null pointer passes only with a length of 0, which stores an empty value.
  if (!pData && cbData) return ERROR_INVALID_PARAMETER;
  Writer w = request(Op::kSetData);
  w.str(wide(pKeyName)).str(wide(pValueName)).u32(Type);
  w.blob(std::span<const uint8_t>(pData, pData ? cbData : 0));
  // The code is returned as it came and the last error is not set here, unlike in the calls that
  // return BOOL.
  return call(hPrinter, w).error;
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  Writer w = request(Op::kDeleteData);
  w.str(wide(pKeyName)).str(wide(pValueName));
  return call(hPrinter, w).error;
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, kDriverDataKey, pValueName);
}

// Returns one value by index. The whole list is fetched anew each time, so a value added or
// deleted between two calls may shift the indexes.
DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                              LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
  std::vector<DataEntry> list;
  if (DWORD err = enum_data(hPrinter, kDriverDataKey, list)) return err;
  // Both sizes must be 0 for a size query; if only one is 0, the call is treated as a normal read.
  if (cbValueName == 0 && cbData == 0) {
    // Size query: the largest name (bytes, with terminator) and data.
    DWORD name_max = 0, data_max = 0;
    for (const auto& e : list) {
      // With the names "A" and "Tray" the result is (4 + 1) * 2 = 10 bytes. The largest name and
      // the largest data may belong to different values, so buffers of these sizes fit each entry.
      name_max = std::max<DWORD>(name_max, static_cast<DWORD>((e.name.size() + 1) * 2));
      data_max = std::max<DWORD>(data_max, static_cast<DWORD>(e.data.size()));
    }
    // The index counts in a size query too: an empty list gives ERROR_NO_MORE_ITEMS, and neither
    // size is written.
    if (dwIndex >= list.size()) return ERROR_NO_MORE_ITEMS;
    *pcbValueName = name_max;
    *pcbData = data_max;
    return ERROR_SUCCESS;
  }
  if (dwIndex >= list.size()) return ERROR_NO_MORE_ITEMS;
  const auto& e = list[dwIndex];
  DWORD name_bytes = static_cast<DWORD>((e.name.size() + 1) * 2);
  *pcbValueName = name_bytes;
  *pcbData = static_cast<DWORD>(e.data.size());
  if (pType) *pType = e.type;
  // Both buffers are tested before either is filled, so a call that fails copies nothing. The
  // sizes needed and the type have been stored by then.
  if (name_bytes > cbValueName || e.data.size() > cbData || !pValueName || (!pData && !e.data.empty()))
    return ERROR_MORE_DATA;
  std::memcpy(pValueName, e.name.c_str(), name_bytes);
  if (!e.data.empty()) std::memcpy(pData, e.data.data(), e.data.size());
  return ERROR_SUCCESS;
}

DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  if (!pcbEnumValues || !pnEnumValues) return ERROR_INVALID_PARAMETER;
  *pnEnumValues = 0;
  std::vector<DataEntry> list;
  if (DWORD err = enum_data(hPrinter, pKeyName, list)) return err;
  // Having no values is a success with size 0. Returning here keeps a null buffer of size 0 from
  // being judged by pack_records.
  if (list.empty()) {
    *pcbEnumValues = 0;
    return ERROR_SUCCESS;
  }
  // Each record's name and data are packed along with it. The count is not passed in; it is set
  // below, once everything has fitted.
  BOOL ok = pack_records<PRINTER_ENUM_VALUESW>(pEnumValues, cbEnumValues, pcbEnumValues, list.size(),
                                               [&](Packer& p, size_t i, auto& r) {
                                                 r.pValueName = p.str(list[i].name);
                                                 // The length is in bytes with the terminator, so
                                                 // "Tray" gives 10.
                                                 r.cbValueName = static_cast<DWORD>((list[i].name.size() + 1) * 2);
                                                 r.dwType = list[i].type;
                                                 r.pData = p.bytes(list[i].data);
                                                 r.cbData = static_cast<DWORD>(list[i].data.size());
                                               });
  // Each packing failure is reported as a buffer that is too small; *pcbEnumValues is what the
  // caller should go by for the next try.
  if (!ok) return ERROR_MORE_DATA;
  *pnEnumValues = static_cast<DWORD>(list.size());
  return ERROR_SUCCESS;
}

}  // extern "C"

// Reads one number from the printer's driver data. A missing value, a wrong type, a wrong size and
// a failed call all give nullopt, so the caller can't tell them apart.
std::optional<uint32_t> k72::spooler::printer_data_dword(void* printer, std::u16string_view name) {
  // The view need not end in a zero, and the call below wants a writable pointer to a terminated
  // string, hence the copy.
  std::u16string n(name);
  DWORD type = REG_NONE, value = 0, got = 0;
  // The variable itself is the buffer. A value of more than 4 bytes fails with ERROR_MORE_DATA;
  // one of 2 bytes would be copied without error, and only the test of got turns it away.
  if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &got) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || got != sizeof value)
    return std::nullopt;
  return value;
}
