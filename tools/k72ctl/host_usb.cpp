/*
 * Lists the host's USB printers by resolving libudev's functions at run time and walking the
 * devices of the usbmisc subsystem. The function table has to load completely before a call goes
 * through it. Each printer's identifiers are read from the USB device above its node, and all
 * strings are copied before the device that owns them is released. The library is closed last,
 * after the enumeration and the context are gone.
 */
#include "host_usb.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>

namespace k72ctl {
namespace {

struct udev;
struct udev_enumerate;
struct udev_list_entry;
struct udev_device;

struct Udev {
  // Null until load() runs, which tells the destructor whether there is a library to close. The
  // pointers below start without a value and may be called only after load() returned true.
  void* lib = nullptr;
  udev* (*new_)();
  udev* (*unref)(udev*);
  udev_enumerate* (*enumerate_new)(udev*);
  int (*match_subsystem)(udev_enumerate*, const char*);
  int (*scan)(udev_enumerate*);
  udev_list_entry* (*first)(udev_enumerate*);
  udev_list_entry* (*next)(udev_list_entry*);
  const char* (*name)(udev_list_entry*);
  udev_enumerate* (*enumerate_unref)(udev_enumerate*);
  udev_device* (*from_syspath)(udev*, const char*);
  const char* (*devnode)(udev_device*);
  udev_device* (*parent)(udev_device*, const char*, const char*);
  const char* (*sysattr)(udev_device*, const char*);
  udev_device* (*device_unref)(udev_device*);

  template <class F>
  bool bind(F& f, const char* symbol) {
    f = reinterpret_cast<F>(dlsym(lib, symbol));
    return f != nullptr;
  }
  // The chain stops at the first symbol that is missing and leaves the later pointers unset, so
  // one failure rules out the whole table.
  bool load() {
    lib = dlopen("libudev.so.1", RTLD_NOW | RTLD_LOCAL);
    return lib && bind(new_, "udev_new") && bind(unref, "udev_unref") &&
           bind(enumerate_new, "udev_enumerate_new") &&
           bind(match_subsystem, "udev_enumerate_add_match_subsystem") &&
           bind(scan, "udev_enumerate_scan_devices") && bind(first, "udev_enumerate_get_list_entry") &&
           bind(next, "udev_list_entry_get_next") && bind(name, "udev_list_entry_get_name") &&
           bind(enumerate_unref, "udev_enumerate_unref") && bind(from_syspath, "udev_device_new_from_syspath") &&
           bind(devnode, "udev_device_get_devnode") &&
           bind(parent, "udev_device_get_parent_with_subsystem_devtype") &&
           bind(sysattr, "udev_device_get_sysattr_value") && bind(device_unref, "udev_device_unref");
  }
  ~Udev() {
    if (lib) dlclose(lib);
  }
};

// A missing attribute (null) gives 0. No prefix is needed: "00ff" gives 255.
uint16_t hex16(const char* s) { return s ? static_cast<uint16_t>(std::strtoul(s, nullptr, 16)) : 0; }

}  // namespace

std::vector<HostUsbPrinter> host_usb_printers(std::string* why) {
  std::vector<HostUsbPrinter> out;
  Udev u;
  if (!u.load()) {
    *why = "libudev (libudev1) is not installed; USB printers of the host cannot be listed";
    return out;
  }
  udev* ctx = u.new_();
  if (!ctx) {
    *why = "libudev could not start";
    return out;
  }
  udev_enumerate* e = u.enumerate_new(ctx);
  u.match_subsystem(e, "usbmisc");
  u.scan(e);
  for (udev_list_entry* it = u.first(e); it; it = u.next(it)) {
    udev_device* dev = u.from_syspath(ctx, u.name(it));
    // A device can be unplugged between the scan and this lookup; there is nothing to release
    // then.
    if (!dev) continue;
    const char* node = u.devnode(dev);
    udev_device* usb = u.parent(dev, "usb", "usb_device");  // owned by dev
    // Keeps /dev/usb/lp0 and drops other usbmisc nodes such as /dev/usb/hiddev0.
    if (node && usb && std::string(node).find("/lp") != std::string::npos) {
      HostUsbPrinter p{node, hex16(u.sysattr(usb, "idVendor")), hex16(u.sysattr(usb, "idProduct")), {}};
      // "AB-12 3" is kept as "AB123", cut at 64 characters. The cast matters because isalnum is
      // undefined for negative char values.
      if (const char* serial = u.sysattr(usb, "serial"))
        for (const char* c = serial; *c && p.serial.size() < 64; ++c)
          if (std::isalnum(static_cast<unsigned char>(*c))) p.serial += *c;
      out.push_back(std::move(p));
    }
    u.device_unref(dev);
  }
  u.enumerate_unref(e);
  u.unref(ctx);
  return out;
}

}  // namespace k72ctl
