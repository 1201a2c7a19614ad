// The device manager's records in the registry.
#include <cstdio>
#include <cstring>

#include "k72/devices.h"
#include "k72/strings.h"
#include "win/winbase.h"
#include "win/winreg.h"

namespace k72::devices {
namespace {

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

std::u16string enum_path(std::u16string_view id) { return std::u16string(kEnumKey) + u"\\" + std::u16string(id); }

std::u16string interface_key(std::u16string_view id) {
  std::u16string path = usb_interface_path(id);
  std::u16string name = u"##?#" + path.substr(4);
  return std::u16string(kDeviceClassesKey) + u"\\" + guid_text(GUID_DEVINTERFACE_USB_DEVICE) + u"\\" + name;
}

uint32_t put_sz(HKEY k, const char16_t* name, const std::u16string& v) {
  return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                        static_cast<DWORD>((v.size() + 1) * 2));
}

uint32_t put_multi(HKEY k, const char16_t* name, const std::vector<std::u16string>& v) {
  std::u16string all;
  for (const auto& s : v) all += s + u'\0';
  all += u'\0';
  return RegSetValueExW(k, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(all.data()),
                        static_cast<DWORD>(all.size() * 2));
}

std::vector<char16_t> get_raw(HKEY k, const char16_t* name, DWORD& type) {
  DWORD bytes = 0;
  type = 0;
  if (RegQueryValueExW(k, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
  std::vector<char16_t> buf(bytes / 2 + 2, 0);
  if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes) != ERROR_SUCCESS)
    return {};
  buf.resize(bytes / 2);
  return buf;
}

std::u16string get_sz(HKEY k, const char16_t* name) {
  DWORD type;
  auto raw = get_raw(k, name, type);
  std::u16string s(raw.begin(), raw.end());
  if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
  return s;
}

std::vector<std::u16string> get_multi(HKEY k, const char16_t* name) {
  DWORD type;
  auto raw = get_raw(k, name, type);
  std::vector<std::u16string> out;
  std::u16string cur;
  for (char16_t c : raw) {
    if (c) {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    } else {
      break;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

DWORD get_dword(HKEY k, const char16_t* name) {
  DWORD v = 0, bytes = sizeof v, type = 0;
  if (RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return v;
}

std::vector<std::u16string> subkeys(HKEY k) {
  std::vector<std::u16string> out;
  WCHAR name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = 256;
    if (RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

std::optional<Device> load(std::u16string_view id) {
  Key k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, enum_path(id).c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS) return std::nullopt;
  Device d;
  d.instance_id = std::u16string(id);
  d.class_guid = parse_guid(get_sz(k.h, u"ClassGUID")).value_or(GUID{});
  d.class_name = get_sz(k.h, u"Class");
  d.device_desc = get_sz(k.h, u"DeviceDesc");
  d.friendly_name = get_sz(k.h, u"FriendlyName");
  d.mfg = get_sz(k.h, u"Mfg");
  d.location = get_sz(k.h, u"LocationInformation");
  d.pdo_name = get_sz(k.h, u"PhysicalDeviceObjectName");
  d.service = get_sz(k.h, u"Service");
  d.hardware_ids = get_multi(k.h, u"HardwareID");
  d.compatible_ids = get_multi(k.h, u"CompatibleIDs");
  d.upper_filters = get_multi(k.h, u"UpperFilters");
  d.present = get_dword(k.h, u"Present") != 0;
  d.endpoint_kind = k72::to_utf8(get_sz(k.h, u"EndpointKind"));
  d.endpoint = k72::to_utf8(get_sz(k.h, u"Endpoint"));
  Key i;
  d.usb_interface = RegOpenKeyExW(HKEY_LOCAL_MACHINE, interface_key(id).c_str(), 0, KEY_READ, &i.h) == ERROR_SUCCESS;
  return d;
}

bool valid_instance_id(std::u16string_view id) {
  // enumerator\device\instance, no empty or dot-only part
  size_t parts = 0, start = 0;
  while (true) {
    size_t end = id.find(u'\\', start);
    std::u16string_view part = id.substr(start, end == std::u16string_view::npos ? id.npos : end - start);
    if (part.empty() || part == u"." || part == u".." || part.size() > 200) return false;
    ++parts;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return parts == 3 && id.find_first_of(u"/\n\r") == std::u16string_view::npos;
}

}  // namespace

std::u16string usb_hardware_id(uint16_t vendor, uint16_t product) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "USB\\VID_%04X&PID_%04X", vendor, product);
  return k72::to_utf16(buf);
}

std::u16string instance_id_for(std::u16string_view hardware_id, std::u16string_view serial) {
  return std::u16string(hardware_id) + u"\\" + std::u16string(serial);
}

std::u16string usb_interface_path(std::u16string_view instance_id) {
  std::u16string p(instance_id);
  for (auto& c : p)
    if (c == u'\\') c = u'#';
  std::u16string guid = guid_text(GUID_DEVINTERFACE_USB_DEVICE);
  for (auto& c : guid)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  return u"\\\\?\\" + p + u"#" + guid;
}

std::u16string guid_text(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return k72::to_utf16(buf);
}

std::optional<GUID> parse_guid(std::u16string_view text) {
  std::string s = k72::to_utf8(text);
  GUID g{};
  unsigned d2, d3, b[8];
  char close = 0;
  if (s.size() != 38 || std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &g.Data1, &d2, &d3, &b[0],
                                    &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &close) != 12 ||
      close != '}')
    return std::nullopt;
  g.Data2 = static_cast<WORD>(d2);
  g.Data3 = static_cast<WORD>(d3);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b[i]);
  return g;
}

uint32_t save(const Device& d) {
  if (!valid_instance_id(d.instance_id)) return ERROR_INVALID_PARAMETER;
  Key k;
  if (uint32_t err = RegCreateKeyExW(HKEY_LOCAL_MACHINE, enum_path(d.instance_id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &k.h, nullptr))
    return err;
  uint32_t err = 0;
  auto keep = [&](uint32_t e) {
    if (e && !err) err = e;
  };
  keep(put_sz(k.h, u"ClassGUID", guid_text(d.class_guid)));
  keep(put_sz(k.h, u"Class", d.class_name));
  keep(put_sz(k.h, u"DeviceDesc", d.device_desc));
  keep(put_sz(k.h, u"FriendlyName", d.friendly_name));
  keep(put_sz(k.h, u"Mfg", d.mfg));
  keep(put_sz(k.h, u"LocationInformation", d.location));
  keep(put_sz(k.h, u"PhysicalDeviceObjectName", d.pdo_name));
  keep(put_sz(k.h, u"Service", d.service));
  keep(put_multi(k.h, u"HardwareID", d.hardware_ids));
  keep(put_multi(k.h, u"CompatibleIDs", d.compatible_ids));
  keep(put_multi(k.h, u"UpperFilters", d.upper_filters));
  keep(put_sz(k.h, u"EndpointKind", k72::to_utf16(d.endpoint_kind)));
  keep(put_sz(k.h, u"Endpoint", k72::to_utf16(d.endpoint)));
  DWORD present = d.present ? 1 : 0;
  keep(RegSetValueExW(k.h, u"Present", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&present), sizeof present));
  if (d.usb_interface) {
    Key i;
    keep(RegCreateKeyExW(HKEY_LOCAL_MACHINE, interface_key(d.instance_id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, &i.h, nullptr));
    if (i.h) keep(put_sz(i.h, u"DeviceInstance", d.instance_id));
  }
  return err;
}

uint32_t set_present(std::u16string_view id, bool present) {
  Key k;
  if (uint32_t err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, enum_path(id).c_str(), 0, KEY_ALL_ACCESS, &k.h))
    return err == ERROR_FILE_NOT_FOUND ? ERROR_NO_SUCH_DEVINST : err;
  DWORD v = present ? 1 : 0;
  return RegSetValueExW(k.h, u"Present", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

uint32_t set_friendly_name(std::u16string_view id, std::u16string_view name) {
  Key k;
  if (uint32_t err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, enum_path(id).c_str(), 0, KEY_ALL_ACCESS, &k.h))
    return err == ERROR_FILE_NOT_FOUND ? ERROR_NO_SUCH_DEVINST : err;
  return put_sz(k.h, u"FriendlyName", std::u16string(name));
}

uint32_t remove(std::u16string_view id) {
  if (!valid_instance_id(id)) return ERROR_NO_SUCH_DEVINST;
  if (!find(id)) return ERROR_NO_SUCH_DEVINST;
  uint32_t err = RegDeleteTreeW(HKEY_LOCAL_MACHINE, enum_path(id).c_str());
  if (err == ERROR_SUCCESS) err = RegDeleteKeyW(HKEY_LOCAL_MACHINE, enum_path(id).c_str());
  if (err == ERROR_FILE_NOT_FOUND) err = 0;
  uint32_t ierr = RegDeleteTreeW(HKEY_LOCAL_MACHINE, interface_key(id).c_str());
  if (ierr == ERROR_SUCCESS) ierr = RegDeleteKeyW(HKEY_LOCAL_MACHINE, interface_key(id).c_str());
  if (ierr == ERROR_FILE_NOT_FOUND) ierr = 0;
  return err ? err : ierr;
}

std::vector<Device> list() {
  std::vector<Device> out;
  Key root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnumKey, 0, KEY_READ, &root.h) != ERROR_SUCCESS) return out;
  for (const auto& e : subkeys(root.h)) {
    Key ek;
    if (RegOpenKeyExW(root.h, e.c_str(), 0, KEY_READ, &ek.h) != ERROR_SUCCESS) continue;
    for (const auto& dev : subkeys(ek.h)) {
      Key dk;
      if (RegOpenKeyExW(ek.h, dev.c_str(), 0, KEY_READ, &dk.h) != ERROR_SUCCESS) continue;
      for (const auto& inst : subkeys(dk.h))
        if (auto d = load(e + u"\\" + dev + u"\\" + inst)) out.push_back(std::move(*d));
    }
  }
  return out;
}

std::optional<Device> find(std::u16string_view id) {
  if (!valid_instance_id(id)) return std::nullopt;
  return load(id);
}

}  // namespace k72::devices
