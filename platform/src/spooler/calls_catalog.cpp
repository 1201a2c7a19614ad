// Forms, drivers, ports and monitors, and the service administration calls.
#include <algorithm>

#include "client.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "pack.h"

using namespace k72::spool;

namespace {

// A string can't be built from a null pointer, so null becomes an empty string here.
std::u16string wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Only this machine's spooler and its one environment are served.
bool local_server(const WCHAR* name) {
  // Null and empty both mean this machine. On any other name the last error is already set, so
  // callers just return FALSE.
  if (name && *name) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

bool known_environment(const WCHAR* env) {
  // A null or empty environment means the one served, and the comparison ignores case. The last
  // error is set here, as in local_server.
  if (env && *env && !k72::equal_nocase(std::u16string_view(env), K72_PRINT_ENVIRONMENT)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return false;
  }
  return true;
}

BOOL pack_forms(DWORD level, const std::vector<FormRec>& list, LPBYTE buf, DWORD cb, LPDWORD needed,
                LPDWORD returned) {
  // The level is checked before anything is packed, so on a wrong level *needed and *returned are
  // not written.
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // The lambda fills record i; text goes through the packer, which supplies the pointer to store.
  // returned is null when GetFormW calls, as that call has no count to give back.
  BOOL ok = pack_records<FORM_INFO_1W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
    const auto& f = list[i];
    r.Flags = f.flags;
    r.pName = p.str(f.name);
    r.Size = {f.cx, f.cy};
    r.ImageableArea = {f.left, f.top, f.right, f.bottom};
  }, returned);
  return ok;
}

BOOL pack_drivers(DWORD level, const std::vector<DriverRec>& list, LPBYTE buf, DWORD cb, LPDWORD needed,
                  LPDWORD returned) {
  BOOL ok = FALSE;
  // Fills the fields that levels 2 and 3 have in common. The record is an auto& so that the same
  // code serves both structure types.
  auto fill2 = [&](Packer& p, const DriverRec& d, auto& r) {
    r.cVersion = d.version;
    r.pName = p.str(d.name);
    r.pEnvironment = p.str(d.environment);
    r.pDriverPath = p.str(d.driver_path);
    r.pDataFile = p.str(d.data_file);
    r.pConfigFile = p.str(d.config_file);
  };
  switch (level) {
    case 1:
      ok = pack_records<DRIVER_INFO_1W>(buf, cb, needed, list.size(),
                                        [&](Packer& p, size_t i, auto& r) { r.pName = p.str(list[i].name); }, returned);
      break;
    case 2:
      ok = pack_records<DRIVER_INFO_2W>(buf, cb, needed, list.size(),
                                        [&](Packer& p, size_t i, auto& r) { fill2(p, list[i], r); }, returned);
      break;
    case 3:
      ok = pack_records<DRIVER_INFO_3W>(buf, cb, needed, list.size(), [&](Packer& p, size_t i, auto& r) {
        fill2(p, list[i], r);
        r.pHelpFile = p.str(list[i].help_file);
        r.pDependentFiles = p.multi(list[i].dependent_files);
        r.pMonitorName = p.str(list[i].monitor);
        r.pDefaultDataType = p.str(list[i].default_datatype);
      }, returned);
      break;
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
  return ok;
}

// The caller must pass a non-null record and a level of 2 or 3; AddPrinterDriverW checks both
// first.
DriverRec from_driver_info(DWORD level, LPBYTE info) {
  DriverRec d;
  // A level 3 record begins with the fields of level 2, so this view serves for both levels. Only
  // the fields after them need the level 3 type.
  const auto* i2 = reinterpret_cast<const DRIVER_INFO_2W*>(info);
  d.version = i2->cVersion;
  d.name = wide(i2->pName);
  d.environment = wide(i2->pEnvironment);
  d.driver_path = wide(i2->pDriverPath);
  d.data_file = wide(i2->pDataFile);
  d.config_file = wide(i2->pConfigFile);
  if (level == 3) {
    const auto* i3 = reinterpret_cast<const DRIVER_INFO_3W*>(info);
    d.help_file = wide(i3->pHelpFile);
    // The names lie one after another, each with its own zero, and an empty name ends the list.
    // With "a.dll" and "b.dll", f moves on by 5 + 1 = 6 characters twice and then stands on the
    // closing zero. A null pointer gives no names.
    for (const WCHAR* f = i3->pDependentFiles; f && *f; f += k72::wide_length(f) + 1) d.dependent_files.push_back(f);
    d.monitor = wide(i3->pMonitorName);
    d.default_datatype = wide(i3->pDefaultDataType);
  }
  return d;
}

template <class Rec>
bool fetch_list(Op op, std::vector<Rec>& out) {
  // The request goes out without a printer handle, since these lists belong to the whole service.
  // On failure out is left as it was.
  Reply reply = call(request(op));
  if (!finish(reply)) return false;
  Reader r = reply.fields();
  out = get_list<Rec>(r);
  return true;
}

}  // namespace

extern "C" {

// Fetches the forms through the handle and packs them into the caller's buffer. The level is
// looked at only in pack_forms, so a failed request is reported ahead of a wrong level.
BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  Reply reply = call(hPrinter, request(Op::kEnumForms));
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  return pack_forms(Level, get_list<FormRec>(r), pForm, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded || !pFormName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The whole list is fetched and searched here, so the match, which ignores case, is made on this
  // side.
  Reply reply = call(hPrinter, request(Op::kEnumForms));
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  auto forms = get_list<FormRec>(r);
  auto it = std::find_if(forms.begin(), forms.end(),
                         [&](const FormRec& f) { return k72::equal_nocase(f.name, std::u16string_view(pFormName)); });
  if (it == forms.end()) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  // A list of one lets the same packing code serve this call. The null stands for the count that
  // GetFormW doesn't return.
  return pack_forms(Level, {*it}, pForm, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The environment is only checked, not sent: one is served, so the handle alone tells the
  // service which driver is meant.
  if (!known_environment(pEnvironment)) return FALSE;
  Reply reply = call(hPrinter, request(Op::kGetDriver));
  if (!finish(reply)) return FALSE;
  Reader r = reply.fields();
  // get fills a record that already exists, hence the vector made with one element, which
  // pack_drivers can then take as a list.
  std::vector<DriverRec> one(1);
  get(r, one[0]);
  return pack_drivers(Level, one, pDriverInfo, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  // The count was set to 0 just above, so each failure from here on leaves the caller with no
  // entries to read.
  if (!local_server(pName) || !known_environment(pEnvironment)) return FALSE;
  std::vector<DriverRec> list;
  if (!fetch_list(Op::kEnumDrivers, list)) return FALSE;
  return pack_drivers(Level, list, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  if (!local_server(pName)) return FALSE;
  // This must come before the record is read, because the level decides which structure the
  // pointer is taken for.
  if (Level != 2 && Level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pDriverInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DriverRec d = from_driver_info(Level, pDriverInfo);
  // The environment is inside the record, so it can be checked only after the conversion. A null
  // one has become empty by now and passes.
  if (!known_environment(d.environment.c_str())) return FALSE;
  Writer w = request(Op::kAddDriver);
  put(w, d);
  return finish(call(w));
}

BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName) {
  if (!local_server(pName) || !known_environment(pEnvironment)) return FALSE;
  // An empty name is refused here, before any request is made.
  if (!pDriverName || !*pDriverName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Writer w = request(Op::kDeleteDriver);
  w.str(pDriverName);
  return finish(call(w));
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!local_server(pName) || !known_environment(pEnvironment)) return FALSE;
  // With a wrong level *pcbNeeded is not written, so callers can't use it as a size then.
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // The answer is worked out here from the system directory, without asking the service.
  std::u16string dir = k72::system_dir() + u"\\spool\\drivers\\w32x86";
  // The size is in bytes and includes the terminator: a path of 30 characters needs (30 + 1) * 2 =
  // 62. It is stored before the buffer is tested, so a caller can pass a null buffer, read the
  // size and call again.
  DWORD bytes = static_cast<DWORD>((dir.size() + 1) * 2);
  *pcbNeeded = bytes;
  if (!pDriverDirectory || cbBuf < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pDriverDirectory, dir.c_str(), bytes);
  return TRUE;
}

BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (!local_server(pName)) return FALSE;
  std::vector<PortRec> list;
  if (!fetch_list(Op::kEnumPorts, list)) return FALSE;
  BOOL ok;
  if (Level == 1) {
    // No count is passed to pack_records here; *pcReturned is set after both branches, and only if
    // packing worked.
    ok = pack_records<PORT_INFO_1W>(pPort, cbBuf, pcbNeeded, list.size(),
                                    [&](Packer& p, size_t i, auto& r) { r.pName = p.str(list[i].name); });
  } else if (Level == 2) {
    ok = pack_records<PORT_INFO_2W>(pPort, cbBuf, pcbNeeded, list.size(), [&](Packer& p, size_t i, auto& r) {
      r.pPortName = p.str(list[i].name);
      // Every port is shown under this one monitor name, whatever its kind.
      r.pMonitorName = p.str(u"Local Port");
      // Kind and path are joined by a space: kind "file" with path "/tmp/out" reads "file
      // /tmp/out".
      r.pDescription = p.str(list[i].kind + u" " + list[i].path);
      // A port of kind "file" is marked for writing only. All other kinds are marked for reading
      // as well.
      r.fPortType = PORT_TYPE_WRITE | (list[i].kind == u"file" ? 0 : PORT_TYPE_READ);
      r.Reserved = 0;
    });
  } else {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (ok) *pcReturned = static_cast<DWORD>(list.size());
  return ok;
}

BOOL WINAPI EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  if (!local_server(pName)) return FALSE;
  std::vector<MonitorRec> list;
  // The list is fetched before the level is looked at, so with the service out of reach the caller
  // sees that error, even if the level is wrong too.
  if (!fetch_list(Op::kEnumMonitors, list)) return FALSE;
  BOOL ok;
  if (Level == 1) {
    ok = pack_records<MONITOR_INFO_1W>(pMonitor, cbBuf, pcbNeeded, list.size(),
                                       [&](Packer& p, size_t i, auto& r) { r.pName = p.str(list[i].name); });
  } else if (Level == 2) {
    ok = pack_records<MONITOR_INFO_2W>(pMonitor, cbBuf, pcbNeeded, list.size(), [&](Packer& p, size_t i, auto& r) {
      r.pName = p.str(list[i].name);
      // The environment is the same constant for each entry, as only one is served.
      r.pEnvironment = p.str(K72_PRINT_ENVIRONMENT);
      r.pDLLName = p.str(list[i].library);
    });
  } else {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (ok) *pcReturned = static_cast<DWORD>(list.size());
  return ok;
}

BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (!local_server(pName)) return FALSE;
  // Only level 2 carries the library name, without which there is nothing to load or register.
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto* info = reinterpret_cast<const MONITOR_INFO_2W*>(pMonitors);
  // The pointer itself is tested first, so the fields are read only from a real record. Name and
  // library must both be non-empty.
  if (!info || !info->pName || !*info->pName || !info->pDLLName || !*info->pDLLName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must stay below the test above, as it reads through info. Null or empty is accepted.
  if (!known_environment(info->pEnvironment)) return FALSE;
  Writer w = request(Op::kAddMonitor);
  // The environment is not sent, since just one value could have passed the check.
  w.str(info->pName).str(info->pDLLName);
  return finish(call(w));
}

BOOL WINAPI DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) {
  // Both checks set the last error themselves, and the second runs only if the first passes.
  if (!local_server(pName) || !known_environment(pEnvironment)) return FALSE;
  if (!pMonitorName || !*pMonitorName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Writer w = request(Op::kDeleteMonitor);
  w.str(pMonitorName);
  return finish(call(w));
}

}  // extern "C"
