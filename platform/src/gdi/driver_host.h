// A printer driver library as the engine drives it: loaded and enabled
// (DrvEnableDriver), and a device of it (DrvEnablePDEV, DrvCompletePDEV)
// with the capabilities it reported. Both undo themselves when destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_objects.h"
#include "win/winbase.h"
#include "win/winddi.h"

namespace k72::gdi {

class DriverLibrary {
 public:
  // LoadLibraryW (the library's DllMain sees the attach at the first load),
  // then DrvEnableDriver. Null with *error set on failure.
  static std::unique_ptr<DriverLibrary> load(const std::u16string& path, uint32_t* error);
  ~DriverLibrary();  // DrvDisableDriver, then FreeLibrary
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  PFN function(ULONG index) const { return index < table_.size() ? table_[index] : nullptr; }
  template <class F>
  F get(ULONG index) const {
    return reinterpret_cast<F>(function(index));
  }

 private:
  DriverLibrary() = default;
  HMODULE module_ = nullptr;
  std::vector<PFN> table_ = std::vector<PFN>(INDEX_LAST, nullptr);
  PFN_DrvDisableDriver disable_ = nullptr;
};

class DeviceInstance {
 public:
  // DrvEnablePDEV with devmode (empty: none) and the printer handle, then
  // DrvCompletePDEV. aborted answers EngCheckAbort for the device's surfaces.
  static std::unique_ptr<DeviceInstance> enable(DriverLibrary& driver, std::vector<uint8_t> devmode,
                                                std::u16string device_name, HANDLE printer,
                                                std::function<bool()> aborted, uint32_t* error);
  ~DeviceInstance();  // DrvDisablePDEV
  DeviceInstance(const DeviceInstance&) = delete;
  DeviceInstance& operator=(const DeviceInstance&) = delete;

  DHPDEV dhpdev() const { return dhpdev_; }
  HDEV hdev() const { return hdev_; }
  const GDIINFO& gdiinfo() const { return gdiinfo_; }
  const DEVINFO& devinfo() const { return devinfo_; }

 private:
  explicit DeviceInstance(DriverLibrary& driver) : driver_(driver) {}
  DriverLibrary& driver_;
  std::vector<uint8_t> devmode_;
  std::u16string name_;
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  GDIINFO gdiinfo_{};
  DEVINFO devinfo_{};
};

// The driver library of a printer (GetPrinterDriverW level 2, pDriverPath).
uint32_t driver_path_of(HANDLE printer, std::u16string* path);
// Its printer interface DLL (level 2, pConfigFile); empty when it names none.
uint32_t config_path_of(HANDLE printer, std::u16string* path);
// The last error, or fallback when a failing call left none.
uint32_t last_error_or(uint32_t fallback);

}  // namespace k72::gdi
