/*
 * Resolves a printer's driver files through the spooler, loads the driver library and opens a
 * device on it. Loading fills a function table by index, and the device calls the driver through
 * that table. Each factory builds its object step by step, so an early return lets the destructor
 * undo just the steps already taken. A device holds a reference to its library, so the library
 * must outlive it.
 */
#include "driver_host.h"

#include "win/winerror.h"
#include "win/winspool.h"

namespace k72::gdi {

uint32_t last_error_or(uint32_t fallback) {
  uint32_t e = GetLastError();
  return e ? e : fallback;
}

std::unique_ptr<DriverLibrary> DriverLibrary::load(const std::u16string& path, uint32_t* error) {
  std::unique_ptr<DriverLibrary> lib(new DriverLibrary());
  lib->module_ = LoadLibraryW(path.c_str());
  if (!lib->module_) {
    *error = last_error_or(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(lib->module_, "DrvEnableDriver"));
  lib->disable_ = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(lib->module_, "DrvDisableDriver"));
  if (!enable) {
    *error = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  DRVENABLEDATA ded{};
  // Clears any stale code, so a driver that fails without setting an error yields
  // ERROR_GEN_FAILURE.
  SetLastError(0);
  if (!enable(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded)) {
    *error = last_error_or(ERROR_GEN_FAILURE);
    lib->disable_ = nullptr;  // not enabled: nothing to disable
    return nullptr;
  }
  if (ded.c > 0 && !ded.pdrvfn) {
    *error = ERROR_INVALID_DATA;
    return nullptr;
  }
  // The table has INDEX_LAST slots, so higher indexes are skipped; a repeated index keeps its last
  // entry, and the loop bound limits how far a huge count is followed.
  for (ULONG i = 0; i < ded.c && i < 4 * INDEX_LAST; ++i)
    if (ded.pdrvfn[i].iFunc < INDEX_LAST) lib->table_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  if (!lib->disable_) lib->disable_ = lib->get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver);
  return lib;
}

DriverLibrary::~DriverLibrary() {
  // Must precede FreeLibrary, because disable_ points into the module's code.
  if (disable_) disable_();
  if (module_) FreeLibrary(module_);
}

std::unique_ptr<DeviceInstance> DeviceInstance::enable(DriverLibrary& driver, std::vector<uint8_t> devmode,
                                                       std::u16string device_name, HANDLE printer,
                                                       std::function<bool()> aborted, uint32_t* error) {
  auto enable_pdev = driver.get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = driver.get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  // DrvDisablePDEV is required up front because the destructor calls it without a null check;
  // DrvCompletePDEV is optional.
  if (!enable_pdev || !driver.function(INDEX_DrvDisablePDEV)) {
    *error = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  std::unique_ptr<DeviceInstance> dev(new DeviceInstance(driver));
  dev->devmode_ = std::move(devmode);
  dev->name_ = std::move(device_name);
  auto device = std::make_shared<Device>();
  device->aborted = std::move(aborted);
  // Registered before DrvEnablePDEV because that call already receives the handle.
  dev->hdev_ = add_device(device);
  SetLastError(0);
  auto* dm = dev->devmode_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dev->devmode_.data());
  dev->dhpdev_ = enable_pdev(dm, nullptr, 0, nullptr, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&dev->gdiinfo_),
                             sizeof(DEVINFO), &dev->devinfo_, dev->hdev_, dev->name_.data(), printer);
  if (!dev->dhpdev_) {
    *error = last_error_or(ERROR_GEN_FAILURE);
    return nullptr;
  }
  // Set before DrvCompletePDEV runs, since EngAssociateSurface copies this value into surfaces.
  device->dhpdev = dev->dhpdev_;
  if (complete) complete(dev->dhpdev_, dev->hdev_);
  return dev;
}

DeviceInstance::~DeviceInstance() {
  // The handle stays registered until the driver has finished disabling its device.
  if (dhpdev_) driver_.get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
  remove_device(hdev_);
}

namespace {

// One file of the printer's level-2 driver information.
uint32_t driver_file_of(HANDLE printer, LPWSTR DRIVER_INFO_2W::*file, std::u16string* path) {
  DWORD needed = 0;
  // The size query is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome ends the
  // lookup.
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return last_error_or(ERROR_UNKNOWN_PRINTER_DRIVER);
  std::vector<uint8_t> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed))
    return last_error_or(ERROR_UNKNOWN_PRINTER_DRIVER);
  // The string lies inside buf, so it is copied out before buf goes away.
  const LPWSTR value = reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->*file;
  path->assign(value ? value : u"");
  return ERROR_SUCCESS;
}

}  // namespace

uint32_t driver_path_of(HANDLE printer, std::u16string* path) {
  if (uint32_t err = driver_file_of(printer, &DRIVER_INFO_2W::pDriverPath, path)) return err;
  return path->empty() ? ERROR_UNKNOWN_PRINTER_DRIVER : ERROR_SUCCESS;
}

uint32_t config_path_of(HANDLE printer, std::u16string* path) {
  return driver_file_of(printer, &DRIVER_INFO_2W::pConfigFile, path);
}

}  // namespace k72::gdi
