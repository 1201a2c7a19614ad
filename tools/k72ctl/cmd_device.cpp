// k72ctl device: the device manager of the root (emulated printers that are
// plugged in and out, and the host's USB printers).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "host_usb.h"
#include "k72/devices.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "spooler_util.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl device add --hardware-id ID (--socket PATH | --device PATH) [--serial S]\n"
    "       k72ctl device remove INSTANCE\n"
    "       k72ctl device list\n"
    "       k72ctl device scan\n"
    "\n"
    "add     a printer is plugged in: the device instance ID\\S (ID such as\n"
    "        USB\\VID_1209&PID_7B72 for a K-72B, PID_7C72 for a K-72C) whose data\n"
    "        goes to the Unix socket (an emulator) or the character device; the\n"
    "        spooler installs the staged driver package that names the ID and\n"
    "        makes its queue on a USB port\n"
    "remove  the printer is unplugged: the instance stays, not present; its\n"
    "        queue works offline\n"
    "list    every device instance: id, present or not, friendly name, endpoint\n"
    "scan    adds the host's USB printers (/dev/usb/lpN) through libudev";

std::u16string description_of(uint16_t product) {
  if (product == k72::devices::kK72bProductId) return u"Vorn K-72B";
  if (product == k72::devices::kK72cProductId) return u"Vorn K-72C";
  return u"USB Printing Support";
}

// "USB\VID_xxxx&PID_yyyy" gives its product number.
uint16_t product_of(const std::string& id) {
  auto at = k72::to_utf8(k72::fold_case(k72::to_utf16(id))).find("pid_");
  if (at == std::string::npos) return 0;
  return static_cast<uint16_t>(std::strtoul(id.substr(at + 4, 4).c_str(), nullptr, 16));
}

int plug_in(const std::string& hardware_id, const std::string& serial, const std::string& kind,
            const std::string& endpoint) {
  k72::devices::Device d;
  d.instance_id = k72::devices::instance_id_for(k72::to_utf16(hardware_id), k72::to_utf16(serial));
  if (auto old = k72::devices::find(d.instance_id)) d = *old;
  d.class_guid = GUID_DEVCLASS_PRINTER;
  d.class_name = u"Printer";
  uint16_t product = product_of(hardware_id);
  d.device_desc = description_of(product);
  if (d.friendly_name.empty()) d.friendly_name = d.device_desc;
  d.mfg = u"Vorn";
  d.location = u"USB001";
  d.pdo_name = u"\\Device\\USBPDO-" + k72::to_utf16(serial);
  d.service = u"usbprint";
  d.hardware_ids = {k72::to_utf16(hardware_id) + u"&REV_0100", k72::to_utf16(hardware_id)};
  d.compatible_ids = {u"USB\\Class_07&SubClass_01&Prot_02", u"USB\\Class_07&SubClass_01", u"USB\\Class_07"};
  d.present = true;
  d.endpoint_kind = kind;
  d.endpoint = endpoint;
  d.usb_interface = hardware_id.size() > 4 && k72::equal_nocase(hardware_id.substr(0, 4), "USB\\");
  if (uint32_t err = k72::devices::save(d)) return spooler_fail("device", "add", err);
  std::printf("device %s\n", k72::to_utf8(d.instance_id).c_str());
  if (!k72::spooler::is_running()) {
    std::printf("the spooler is not running: the queue is made when it starts\n");
    return 0;
  }
  std::u16string queue;
  if (uint32_t err = k72::spooler::device_change(d.instance_id, true, &queue)) {
    if (err == ERROR_UNKNOWN_PRINTER_DRIVER) {
      std::printf("no staged driver package names %s\n", hardware_id.c_str());
      return 0;
    }
    return spooler_fail("device", "install", err);
  }
  std::printf("queue %s\n", k72::to_utf8(queue).c_str());
  return 0;
}

int add(const std::vector<std::string>& args) {
  std::string id, socket, device, serial;
  for (size_t i = 2; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return fail("device", "missing value after " + args[i]);
    if (args[i] == "--hardware-id") id = args[++i];
    else if (args[i] == "--socket") socket = args[++i];
    else if (args[i] == "--device") device = args[++i];
    else if (args[i] == "--serial") serial = args[++i];
    else return fail("device", "unknown option " + args[i]);
  }
  if (id.empty() || id.size() > 200 || id.find('\\') == std::string::npos || id.find('/') != std::string::npos ||
      std::count(id.begin(), id.end(), '\\') != 1)
    return fail("device", "--hardware-id wants ENUMERATOR\\ID, e.g. USB\\VID_1209&PID_7B72");
  if (socket.empty() == device.empty()) return fail("device", "give one of --socket PATH or --device PATH");
  std::string endpoint = socket.empty() ? device : socket;
  if (endpoint.front() != '/') return fail("device", "the endpoint is an absolute host path");
  if (serial.empty()) {
    for (int n = 1; n < 10000 && serial.empty(); ++n) {
      char s[16];
      std::snprintf(s, sizeof s, "K72%04d", n);
      auto existing = k72::devices::find(k72::devices::instance_id_for(k72::to_utf16(id), k72::to_utf16(s)));
      if (!existing || existing->endpoint == endpoint) serial = s;
    }
  }
  if (serial.find_first_of("\\/") != std::string::npos) return fail("device", "a serial number has no slashes");
  return plug_in(id, serial, socket.empty() ? "device" : "socket", endpoint);
}

int remove(const std::vector<std::string>& args) {
  if (args.size() != 3) return fail("device", "expected remove INSTANCE");
  std::u16string id = k72::to_utf16(args[2]);
  if (uint32_t err = k72::devices::set_present(id, false)) return spooler_fail("device", "remove", err);
  if (k72::spooler::is_running()) k72::spooler::device_change(id, false, nullptr);
  std::printf("device %s not present\n", args[2].c_str());
  return 0;
}

int list() {
  for (const auto& d : k72::devices::list())
    std::printf("%s\t%s\t%s\t%s %s\n", k72::to_utf8(d.instance_id).c_str(), d.present ? "present" : "not present",
                k72::to_utf8(d.friendly_name).c_str(), d.endpoint_kind.c_str(), d.endpoint.c_str());
  return 0;
}

int scan() {
  std::string why;
  auto printers = host_usb_printers(&why);
  if (!why.empty()) return fail("device", why);
  for (const auto& p : printers) {
    char id[32];
    std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X", p.vendor, p.product);
    if (int rc = plug_in(id, p.serial.empty() ? "0" : p.serial, "device", p.devnode)) return rc;
  }
  if (printers.empty()) std::printf("no USB printer on this host\n");
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.size() < 2) return fail("device", "expected add, remove, list or scan (see --help)");
  if (args[1] == "add") return add(args);
  if (args[1] == "remove") return remove(args);
  if (args[1] == "list") return list();
  if (args[1] == "scan") return scan();
  return fail("device", "unknown action '" + args[1] + "' (see --help)");
}

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(device, "device", "plug printers in and out of the root's device manager", k72ctl::kUsage,
               k72ctl::run);
