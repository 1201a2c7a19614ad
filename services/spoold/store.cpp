/*
 * Stores printers, ports, drivers, monitors and the printers' data values in the registry under
 * HKEY_LOCAL_MACHINE, one subkey for a record and one registry value for a field. Key owns a
 * handle and converts between registry bytes and C++ types; the load functions walk a folder's
 * subkeys through load_all, and the save functions create or reopen a record's key and write its
 * fields. A value name written by a save must match the one its load reads, or the field comes
 * back as its fallback. Public functions return Win32 error codes with 0 for success, except
 * load_service_settings and inf_path_of, which fall back to defaults or an empty string. No state
 * or lock is held between calls.
 */
#include "store.h"

#include "win/windows.h"
#include "win/winreg.h"

namespace k72::spoold {
namespace {

// An open registry key, closed when it goes.
class Key {
 public:
  Key() = default;
  // Two copies would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  // Neither open nor create closes a handle already held, so a Key is opened or created once and
  // then used.
  uint32_t open(const std::u16string& path, REGSAM access) {
    return static_cast<uint32_t>(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &h_));
  }
  // Opens the key when it already exists, keeping its values, and makes missing parent keys on the
  // way.
  uint32_t create(const std::u16string& path) {
    return static_cast<uint32_t>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &h_, nullptr));
  }
  HKEY get() const { return h_; }

  // The value's type is not looked at. An odd last byte is dropped (7 bytes give 3 units), and
  // trailing NULs go, so a missing value and an empty one both read as empty.
  std::u16string str(const char16_t* name) const {
    auto raw = bytes(name);
    std::u16string s(raw.size() / 2, u'\0');
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }
  // str strips only the NULs at the end; those between entries stay and split the list. The units
  // a,0,b,c,0,0 become a,0,b,c and give "a" and "bc". Empty entries are skipped.
  std::vector<std::u16string> multi(const char16_t* name) const {
    std::u16string all = str(name);
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(u'\0', start);
      if (end == std::u16string::npos) end = all.size();
      if (end > start) out.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  // The fallback also covers a value of another type or size: a longer one does not fit the four
  // bytes offered, so the query fails.
  uint32_t dword(const char16_t* name, uint32_t fallback) const {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(h_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      return fallback;
    return value;
  }
  // The first query, without a buffer, asks for the size and the second fetches the data. Any
  // failure gives an empty vector and leaves type_out untouched, which enum_data relies on.
  std::vector<uint8_t> bytes(const char16_t* name, DWORD* type_out = nullptr) const {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(h_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<uint8_t> data(size);
    if (RegQueryValueExW(h_, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return {};
    data.resize(size);
    if (type_out) *type_out = type;
    return data;
  }

  uint32_t set_str(const char16_t* name, const std::u16string& s) {
    // The size counts the closing NUL: "LPT1" is stored as 10 bytes, not 8.
    return static_cast<uint32_t>(RegSetValueExW(h_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                                                static_cast<DWORD>((s.size() + 1) * 2)));
  }
  // Each entry ends in a NUL and one more closes the list: "a" and "bc" make 6 units, 12 bytes. An
  // empty list is a single NUL.
  uint32_t set_multi(const char16_t* name, const std::vector<std::u16string>& list) {
    std::u16string all;
    for (const auto& s : list) all += s + u'\0';
    all += u'\0';
    return static_cast<uint32_t>(RegSetValueExW(h_, name, 0, REG_MULTI_SZ,
                                                reinterpret_cast<const BYTE*>(all.c_str()),
                                                static_cast<DWORD>(all.size() * 2)));
  }
  uint32_t set_dword(const char16_t* name, uint32_t v) {
    return static_cast<uint32_t>(RegSetValueExW(h_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
  }
  uint32_t set_bytes(const char16_t* name, DWORD type, const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(RegSetValueExW(h_, name, 0, type, data.data(), static_cast<DWORD>(data.size())));
  }

  // Names of the subkeys.
  std::vector<std::u16string> subkeys() const {
    std::vector<std::u16string> out;
    for (DWORD i = 0;; ++i) {
      char16_t name[512];
      // Goes in as the buffer's size and comes back as the name's length, so it must be set anew
      // for each subkey.
      DWORD len = 512;
      if (RegEnumKeyExW(h_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      out.emplace_back(name, len);
    }
    return out;
  }

 private:
  HKEY h_ = nullptr;
};

std::u16string path(const char16_t* base, const std::u16string& name) { return std::u16string(base) + u"\\" + name; }

// Collects the records below one folder key; a missing folder is empty.
template <class Rec, class Read>
uint32_t load_all(const char16_t* base, std::vector<Rec>& out, Read read) {
  out.clear();
  Key folder;
  uint32_t err = folder.open(base, KEY_READ);
  if (err == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (err) return err;
  for (const auto& name : folder.subkeys()) {
    Key k;
    // A record whose key does not open is left out, and the others still load.
    if (k.open(path(base, name), KEY_READ) == ERROR_SUCCESS) out.push_back(read(name, k));
  }
  return ERROR_SUCCESS;
}

// Deletes the record's key with everything below it, so a printer's data keys go along with the
// printer.
uint32_t erase(const char16_t* base, const std::u16string& name) {
  Key folder;
  if (uint32_t err = folder.open(base, KEY_ALL_ACCESS)) return err;
  return static_cast<uint32_t>(RegDeleteTreeW(folder.get(), name.c_str()));
}

// A relative key below a printer: no empty parts, no leading backslash.
bool valid_subkey(const std::u16string& key) {
  // An empty key would address the printer's own key, where save_printer keeps the record's
  // fields. "A\B" passes; "\A", "A\" and "A\\B" do not.
  if (key.empty() || key.front() == u'\\' || key.back() == u'\\') return false;
  return key.find(u"\\\\") == std::u16string::npos;
}

// Returns an error code, not a truth value: 0 means the printer is there.
uint32_t printer_exists(const std::u16string& printer) {
  Key k;
  return k.open(path(kPrintersKey, printer), KEY_READ);
}

}  // namespace

ServiceSettings load_service_settings() {
  ServiceSettings out;
  Key k;
  if (k.open(kPrintKey, KEY_READ) != ERROR_SUCCESS) return out;
  // Widened before multiplying, since from 4294968 seconds on the milliseconds no longer fit 32
  // bits. The quota below is widened for the same reason: 4194304 KB is already 2^32 bytes.
  out.idle_timeout_ms = uint64_t{k.dword(kIdleTimeoutValue, kIdleTimeoutDefaultSeconds)} * 1000;
  out.user_quota_bytes = uint64_t{k.dword(kUserSpoolQuotaValue, kUserSpoolQuotaDefaultKB)} << 10;
  return out;
}

uint32_t load_printers(std::vector<PrinterRec>& out) {
  return load_all(kPrintersKey, out, [](const std::u16string& name, const Key& k) {
    PrinterRec r;
    r.name = k.str(u"Name");
    // The key's own name stands in when the Name value is missing or empty.
    if (r.name.empty()) r.name = name;
    r.share = k.str(u"Share Name");
    r.port = k.str(u"Port");
    r.driver = k.str(u"Printer Driver");
    r.comment = k.str(u"Description");
    r.location = k.str(u"Location");
    r.sepfile = k.str(u"Separator File");
    r.print_processor = k.str(u"Print Processor");
    r.datatype = k.str(u"Datatype");
    r.parameters = k.str(u"Parameters");
    r.monitor = k.str(u"Monitor");
    r.devmode = k.bytes(u"Default DevMode");
    r.attributes = k.dword(u"Attributes", 0);
    r.priority = k.dword(u"Priority", 1);
    r.default_priority = k.dword(u"Default Priority", 0);
    r.start_time = k.dword(u"StartTime", 0);
    r.until_time = k.dword(u"UntilTime", 0);
    r.status = k.dword(u"Status", 0);
    return r;
  });
}

uint32_t save_printer(const PrinterRec& r) {
  Key k;
  if (uint32_t err = k.create(path(kPrintersKey, r.name))) return err;
  uint32_t err = 0;
  // Remembers the first error while the remaining fields are still written: results 0, 5, 87
  // return 5.
  auto keep = [&](uint32_t e) {
    if (e && !err) err = e;
  };
  keep(k.set_str(u"Name", r.name));
  keep(k.set_str(u"Share Name", r.share));
  keep(k.set_str(u"Port", r.port));
  keep(k.set_str(u"Printer Driver", r.driver));
  keep(k.set_str(u"Description", r.comment));
  keep(k.set_str(u"Location", r.location));
  keep(k.set_str(u"Separator File", r.sepfile));
  keep(k.set_str(u"Print Processor", r.print_processor));
  keep(k.set_str(u"Datatype", r.datatype));
  keep(k.set_str(u"Parameters", r.parameters));
  keep(k.set_str(u"Monitor", r.monitor));
  keep(k.set_bytes(u"Default DevMode", REG_BINARY, r.devmode));
  keep(k.set_dword(u"Attributes", r.attributes));
  keep(k.set_dword(u"Priority", r.priority));
  keep(k.set_dword(u"Default Priority", r.default_priority));
  keep(k.set_dword(u"StartTime", r.start_time));
  keep(k.set_dword(u"UntilTime", r.until_time));
  keep(k.set_dword(u"Status", r.status));
  Key data;
  // Makes sure the driver data key exists, so listing it for a printer without any data succeeds
  // with an empty list. Values already there survive a repeated save.
  keep(data.create(path(kPrintersKey, r.name) + u"\\" + kDriverDataKey));
  return err;
}

uint32_t erase_printer(const std::u16string& name) { return erase(kPrintersKey, name); }

uint32_t load_ports(std::vector<PortRec>& out) {
  return load_all(kPortsKey, out, [](const std::u16string& name, const Key& k) {
    // The port's name is its key's name; only kind and path are values.
    return PortRec{name, k.str(u"Kind"), k.str(u"Path")};
  });
}

uint32_t save_port(const PortRec& r) {
  Key k;
  if (uint32_t err = k.create(path(kPortsKey, r.name))) return err;
  if (uint32_t err = k.set_str(u"Kind", r.kind)) return err;
  return k.set_str(u"Path", r.path);
}

uint32_t erase_port(const std::u16string& name) { return erase(kPortsKey, name); }

uint32_t load_drivers(std::vector<DriverRec>& out) {
  return load_all(kDriversKey, out, [](const std::u16string& name, const Key& k) {
    DriverRec d;
    d.version = k.dword(u"Version", 3);
    d.name = name;
    // Fixed here for every driver; save_driver does not store it.
    d.environment = u"Windows NT x86";
    d.driver_path = k.str(u"Driver");
    d.data_file = k.str(u"Data File");
    d.config_file = k.str(u"Configuration File");
    d.help_file = k.str(u"Help File");
    d.dependent_files = k.multi(u"Dependent Files");
    d.monitor = k.str(u"Monitor");
    d.default_datatype = k.str(u"Datatype");
    return d;
  });
}

uint32_t save_driver(const DriverRec& d) {
  Key k;
  if (uint32_t err = k.create(path(kDriversKey, d.name))) return err;
  uint32_t err = 0;
  // The braced list is evaluated completely, in order, before the loop starts, so every field is
  // written even after one fails; the loop then picks the first error.
  for (uint32_t e : {k.set_dword(u"Version", d.version), k.set_str(u"Driver", d.driver_path),
                     k.set_str(u"Data File", d.data_file), k.set_str(u"Configuration File", d.config_file),
                     k.set_str(u"Help File", d.help_file), k.set_multi(u"Dependent Files", d.dependent_files),
                     k.set_str(u"Monitor", d.monitor), k.set_str(u"Datatype", d.default_datatype)})
    if (e && !err) err = e;
  return err;
}

uint32_t erase_driver(const std::u16string& name) { return erase(kDriversKey, name); }

uint32_t load_monitors(std::vector<MonitorRec>& out) {
  return load_all(kMonitorsKey, out, [](const std::u16string& name, const Key& k) {
    return MonitorRec{name, k.str(u"Driver")};
  });
}

uint32_t save_monitor(const MonitorRec& m) {
  Key k;
  if (uint32_t err = k.create(path(kMonitorsKey, m.name))) return err;
  return k.set_str(u"Driver", m.library);
}

uint32_t erase_monitor(const std::u16string& name) { return erase(kMonitorsKey, name); }

uint32_t get_data(const std::u16string& printer, const std::u16string& key, const std::u16string& value,
                  DataValue& out) {
  if (!valid_subkey(key)) return ERROR_INVALID_PARAMETER;
  Key k;
  if (uint32_t err = k.open(path(kPrintersKey, printer) + u"\\" + key, KEY_READ)) return err;
  DWORD type = 0, size = 0;
  // Asks for type and size first. Unlike Key::bytes, a failure reaches the caller as its code, so
  // a missing value can be told from an empty one.
  if (LONG err = RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, nullptr, &size)) return err;
  out.name = value;
  out.data.resize(size);
  if (LONG err = RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, out.data.data(), &size)) return err;
  out.data.resize(size);
  out.type = type;
  return ERROR_SUCCESS;
}

uint32_t set_data(const std::u16string& printer, const std::u16string& key, const DataValue& value) {
  if (!valid_subkey(key)) return ERROR_INVALID_PARAMETER;
  // create makes missing parents, so without this check data for an unknown printer would leave a
  // key that load_printers then lists as a printer.
  if (uint32_t err = printer_exists(printer)) return err;
  Key k;
  if (uint32_t err = k.create(path(kPrintersKey, printer) + u"\\" + key)) return err;
  return k.set_bytes(value.name.c_str(), value.type, value.data);
}

uint32_t enum_data(const std::u16string& printer, const std::u16string& key, std::vector<DataValue>& out) {
  out.clear();
  if (!valid_subkey(key)) return ERROR_INVALID_PARAMETER;
  Key k;
  if (uint32_t err = k.open(path(kPrintersKey, printer) + u"\\" + key, KEY_READ)) return err;
  for (DWORD i = 0;; ++i) {
    // Registry value names run to 16383 characters, so the longest fits with its NUL.
    char16_t name[16384];
    DWORD len = 16384, type = 0, size = 0;
    LONG err = RegEnumValueW(k.get(), i, name, &len, nullptr, &type, nullptr, &size);
    if (err == ERROR_NO_MORE_ITEMS) break;
    if (err) return err;
    DataValue v;
    v.name.assign(name, len);
    DWORD type_read = 0;
    v.data = k.bytes(v.name.c_str(), &type_read);
    // type_read stays 0 when the value could not be read again; the type from the enumeration then
    // stands, with empty data.
    v.type = type_read ? type_read : type;
    out.push_back(std::move(v));
  }
  return ERROR_SUCCESS;
}

uint32_t delete_data(const std::u16string& printer, const std::u16string& key, const std::u16string& value) {
  if (!valid_subkey(key)) return ERROR_INVALID_PARAMETER;
  Key k;
  if (uint32_t err = k.open(path(kPrintersKey, printer) + u"\\" + key, KEY_ALL_ACCESS)) return err;
  // Only the value goes; its key stays, even when that was the last one.
  return static_cast<uint32_t>(RegDeleteValueW(k.get(), value.c_str()));
}

}  // namespace k72::spoold

namespace k72::spoold {

// Opens without creating, so the record must be saved first. The save functions never write
// InfPath, so it outlasts later saves until the record is erased.
uint32_t set_inf_path(const char16_t* base, const std::u16string& name, const std::u16string& inf) {
  Key k;
  if (uint32_t err = k.open(path(base, name), KEY_ALL_ACCESS)) return err;
  return k.set_str(u"InfPath", inf);
}

std::u16string inf_path_of(const char16_t* base, const std::u16string& name) {
  Key k;
  if (k.open(path(base, name), KEY_READ)) return {};
  return k.str(u"InfPath");
}

}  // namespace k72::spoold
