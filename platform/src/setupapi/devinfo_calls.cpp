// SetupDiGetClassDevs and the calls on a device information set.
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "k72/devices.h"
#include "k72/strings.h"
#include "win/setupapi.h"
#include "win/winbase.h"
#include "win/winreg.h"

namespace {

struct DevInfoSet {
  std::vector<k72::devices::Device> devices;
  bool interfaces = false;  // made with DIGCF_DEVICEINTERFACE
  GUID interface_class{};
};

struct SetTable {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<DevInfoSet>> sets;
  uintptr_t next = 0x2000;
};
SetTable& table() {
  static SetTable* t = new SetTable;
  return *t;
}

std::shared_ptr<DevInfoSet> find_set(HDEVINFO h) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.sets.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.sets.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The device a SP_DEVINFO_DATA names within its set.
const k72::devices::Device* device_of(const DevInfoSet& set, PSP_DEVINFO_DATA data) {
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->DevInst == 0 || data->DevInst > set.devices.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set.devices[data->DevInst - 1];
}

void fill(SP_DEVINFO_DATA* out, const k72::devices::Device& d, size_t index) {
  out->ClassGuid = d.class_guid;
  out->DevInst = static_cast<DWORD>(index + 1);
  out->Reserved = 0;
}

}  // namespace

extern "C" {

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  if (!(Flags & DIGCF_ALLCLASSES) && !ClassGuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE_DEVINFO;
  }
  auto set = std::make_shared<DevInfoSet>();
  set->interfaces = (Flags & DIGCF_DEVICEINTERFACE) != 0;
  if (set->interfaces && ClassGuid) set->interface_class = *ClassGuid;
  for (auto& d : k72::devices::list()) {
    if ((Flags & DIGCF_PRESENT) && !d.present) continue;
    if (Enumerator && *Enumerator) {
      std::u16string_view id(d.instance_id);
      std::u16string_view en(Enumerator);
      if (!(id.size() > en.size() && id[en.size()] == u'\\' && k72::equal_nocase(id.substr(0, en.size()), en)))
        continue;
    }
    if (set->interfaces) {
      bool usb = ClassGuid && same_guid(*ClassGuid, GUID_DEVINTERFACE_USB_DEVICE);
      if (!(Flags & DIGCF_ALLCLASSES) && !(usb && d.usb_interface)) continue;
    } else if (!(Flags & DIGCF_ALLCLASSES) && !same_guid(*ClassGuid, d.class_guid)) {
      continue;
    }
    set->devices.push_back(std::move(d));
  }
  auto& t = table();
  std::lock_guard lock(t.mutex);
  uintptr_t id = t.next++;
  t.sets[id] = std::move(set);
  return reinterpret_cast<HDEVINFO>(id);
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  if (!t.sets.erase(reinterpret_cast<uintptr_t>(DeviceInfoSet))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  if (!DeviceInfoData || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (MemberIndex >= set->devices.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  fill(DeviceInfoData, set->devices[MemberIndex], MemberIndex);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  const k72::devices::Device* d = device_of(*set, DeviceInfoData);
  if (!d) return FALSE;
  const std::u16string* text = nullptr;
  const std::vector<std::u16string>* multi = nullptr;
  std::u16string guid;
  switch (Property) {
    case SPDRP_DEVICEDESC: text = &d->device_desc; break;
    case SPDRP_HARDWAREID: multi = &d->hardware_ids; break;
    case SPDRP_COMPATIBLEIDS: multi = &d->compatible_ids; break;
    case SPDRP_SERVICE: text = &d->service; break;
    case SPDRP_CLASS: text = &d->class_name; break;
    case SPDRP_CLASSGUID: guid = k72::devices::guid_text(d->class_guid); text = &guid; break;
    case SPDRP_MFG: text = &d->mfg; break;
    case SPDRP_FRIENDLYNAME: text = &d->friendly_name; break;
    case SPDRP_LOCATION_INFORMATION: text = &d->location; break;
    case SPDRP_PHYSICAL_DEVICE_OBJECT_NAME: text = &d->pdo_name; break;
    case SPDRP_UPPERFILTERS: multi = &d->upper_filters; break;
    default: SetLastError(ERROR_INVALID_REG_PROPERTY); return FALSE;
  }
  std::u16string bytes;
  DWORD type;
  if (text) {
    if (text->empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes = *text + u'\0';
    type = REG_SZ;
  } else {
    if (multi->empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    for (const auto& s : *multi) bytes += s + u'\0';
    bytes += u'\0';
    type = REG_MULTI_SZ;
  }
  DWORD need = static_cast<DWORD>(bytes.size() * 2);
  if (RequiredSize) *RequiredSize = need;
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (!PropertyBuffer || PropertyBufferSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(PropertyBuffer, bytes.data(), need);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PWSTR DeviceInstanceId,
                                        DWORD DeviceInstanceIdSize, PDWORD RequiredSize) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  const k72::devices::Device* d = device_of(*set, DeviceInfoData);
  if (!d) return FALSE;
  DWORD need = static_cast<DWORD>(d->instance_id.size() + 1);
  if (RequiredSize) *RequiredSize = need;
  if (!DeviceInstanceId || DeviceInstanceIdSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(DeviceInstanceId, d->instance_id.c_str(), need * 2);
  return TRUE;
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  if (!InterfaceClassGuid || !DeviceInterfaceData || DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t seen = 0;
  for (size_t i = 0; i < set->devices.size(); ++i) {
    const auto& d = set->devices[i];
    if (DeviceInfoData && (DeviceInfoData->DevInst != i + 1)) continue;
    if (!d.usb_interface || !same_guid(*InterfaceClassGuid, GUID_DEVINTERFACE_USB_DEVICE)) continue;
    if (seen++ != MemberIndex) continue;
    DeviceInterfaceData->InterfaceClassGuid = *InterfaceClassGuid;
    DeviceInterfaceData->Flags = d.present ? SPINT_ACTIVE : 0;
    DeviceInterfaceData->Reserved = i + 1;
    return TRUE;
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return FALSE;
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W Detail, DWORD DetailSize,
                                             PDWORD RequiredSize, PSP_DEVINFO_DATA DeviceInfoData) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  if (!DeviceInterfaceData || DeviceInterfaceData->Reserved == 0 ||
      DeviceInterfaceData->Reserved > set->devices.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t index = DeviceInterfaceData->Reserved - 1;
  const auto& d = set->devices[index];
  std::u16string path = k72::devices::usb_interface_path(d.instance_id);
  DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * 2);
  if (RequiredSize) *RequiredSize = need;
  if (DeviceInfoData) {
    if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    fill(DeviceInfoData, d, index);
  }
  if (!Detail) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (Detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (DetailSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(Detail->DevicePath, path.c_str(), (path.size() + 1) * 2);
  return TRUE;
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  auto set = find_set(DeviceInfoSet);
  if (!set) return FALSE;
  const k72::devices::Device* d = device_of(*set, DeviceInfoData);
  if (!d) return FALSE;
  if (InstallFunction != DIF_REMOVE) {
    SetLastError(ERROR_DI_DO_DEFAULT);
    return FALSE;
  }
  if (uint32_t err = k72::devices::remove(d->instance_id)) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
