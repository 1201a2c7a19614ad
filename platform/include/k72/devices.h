// The device manager of the platform root: device instances with their
// properties, present or not, and the USB device interfaces, kept in the
// registry below HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Enum" and
// "...\Control\DeviceClasses". The Setup API's SetupDi calls read it; a
// device arrives from `k72ctl device add` (an emulated printer) or from the
// host's USB printers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/setupapi.h"

namespace k72::devices {

// The printer's USB identifiers: the pid.codes open vendor identifier and
// one product identifier per model.
inline constexpr uint16_t kVornVendorId = 0x1209;
inline constexpr uint16_t kK72bProductId = 0x7B72;
inline constexpr uint16_t kK72cProductId = 0x7C72;

inline constexpr const char16_t* kEnumKey = u"SYSTEM\\CurrentControlSet\\Enum";
inline constexpr const char16_t* kDeviceClassesKey = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";

struct Device {
  std::u16string instance_id;  // "USB\VID_1209&PID_7B72\K72B0001"
  GUID class_guid{};
  std::u16string class_name, device_desc, friendly_name, mfg, location, pdo_name, service;
  std::vector<std::u16string> hardware_ids, compatible_ids, upper_filters;
  bool present = false;
  // Where the device's data goes: "socket" (an emulator's Unix socket) or
  // "device" (a character device such as /dev/usb/lp0), and its path.
  std::string endpoint_kind, endpoint;
  bool usb_interface = false;  // has a GUID_DEVINTERFACE_USB_DEVICE interface
};

// "USB\VID_1209&PID_7B72" for a model's identifiers.
std::u16string usb_hardware_id(uint16_t vendor, uint16_t product);
// The instance id a hardware id and serial number give ("ID\SERIAL").
std::u16string instance_id_for(std::u16string_view hardware_id, std::u16string_view serial);
// "\\?\USB#VID_1209&PID_7B72#K72B0001#{a5dcbf10-...}" of a USB device.
std::u16string usb_interface_path(std::u16string_view instance_id);
// "{4D36E979-E325-11CE-BFC1-08002BE10318}".
std::u16string guid_text(const GUID& g);
std::optional<GUID> parse_guid(std::u16string_view text);

// Writes the device (created or replaced); each returns a Windows error.
uint32_t save(const Device& device);
uint32_t set_present(std::u16string_view instance_id, bool present);
uint32_t set_friendly_name(std::u16string_view instance_id, std::u16string_view name);
// Takes the instance and its interfaces out.
uint32_t remove(std::u16string_view instance_id);
std::vector<Device> list();
std::optional<Device> find(std::u16string_view instance_id);

}  // namespace k72::devices
