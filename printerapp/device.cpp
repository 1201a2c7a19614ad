/*
 * Presents the spooler's queues to PAPPL as devices. Listing turns each queue with a matching
 * driver into a URI through queue_uri, and opening turns that URI back into a name through
 * uri_queue, so the two must stay exact inverses. The name is kept as the device's data from open
 * to close, and status calls use it to look up the monitor's cached state. Reads give nothing and
 * writes fail.
 */
#include "device.h"

#include <pappl/pappl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app.h"
#include "k72/spooler.h"
#include "k72/strings.h"

namespace k72app {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Gives -1 for anything but a hex digit, the terminating NUL included; uri_queue relies on that to
// stop at a cut-off escape.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct DeviceData {
  std::u16string queue;
};

// True only when the callback ends the listing by returning true. A full pass and a spooler error
// both give false, the error being reported through err_cb if there is one.
bool list_devices(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t err_cb, void* err_data) {
  std::vector<k72::spooler::Queue> queues;
  if (uint32_t error = k72::spooler::list_queues(queues)) {
    if (err_cb) err_cb(("the spooler cannot list its queues: " + k72::spooler::error_text(error)).c_str(), err_data);
    return false;
  }
  for (const auto& q : queues) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (q.driver.rfind(kQueueDriverPrefix, 0) != 0) continue;
    const std::string uri = queue_uri(k72::to_utf16(q.name));
    // The device's description is the queue name, which autoadd takes as
    // the printer's name.
    if (cb(q.name.c_str(), uri.c_str(), kDeviceId, data)) return true;
  }
  return false;
}

bool open_device(pappl_device_t* device, const char* uri, const char*) {
  auto queue = uri_queue(uri);
  if (!queue || queue->empty()) {
    papplDeviceError(device, "Bad device URI \"%s\".", uri);
    return false;
  }
  std::u16string name = *queue;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    papplDeviceError(device, "The queue \"%s\" cannot be opened: %s", k72::to_utf8(name).c_str(),
                     k72::spooler::error_text(GetLastError()).c_str());
    return false;
  }
  // The handle only proves that the queue can be opened; the device keeps the name, not the
  // handle.
  ClosePrinter(h);
  papplDeviceSetData(device, new DeviceData{name});
  return true;
}

void close_device(pappl_device_t* device) { delete static_cast<DeviceData*>(papplDeviceGetData(device)); }

ssize_t read_device(pappl_device_t*, void*, size_t) { return 0; }

// Printing goes through the platform's print path; raw bytes have no
// place on this device.
ssize_t write_device(pappl_device_t* device, const void*, size_t) {
  papplDeviceError(device, "The K-72 takes jobs only through its queue.");
  return -1;
}

pappl_preason_t device_status(pappl_device_t* device) {
  auto* d = static_cast<DeviceData*>(papplDeviceGetData(device));
  if (!d) return PAPPL_PREASON_NONE;
  // PAPPL takes the device's reasons while a job runs: the job's own (a
  // message waiting for an answer) go with the printer's.
  const pappl_preason_t job = app().monitor.job_reasons(d->queue);
  auto snap = app().monitor.snapshot(d->queue);
  if (!snap) return job;
  return state_reasons(*snap).reasons | job;
}

char* device_id(pappl_device_t*, char* buffer, size_t size) {
  std::snprintf(buffer, size, "%s", kDeviceId);
  return buffer;
}

}  // namespace

std::string queue_uri(const std::u16string& queue) {
  std::string out = std::string(kDeviceScheme) + "://";
  static const char digits[] = "0123456789ABCDEF";
  // Works on UTF-8 bytes, unsigned so that c >> 4 stays within the digit table: a space (0x20)
  // becomes %20, and "é" (C3 A9) becomes %C3%A9.
  for (unsigned char c : k72::to_utf8(queue)) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::optional<std::u16string> uri_queue(const char* uri) {
  if (!uri) return std::nullopt;
  const std::string prefix = std::string(kDeviceScheme) + "://";
  if (std::strncmp(uri, prefix.c_str(), prefix.size()) != 0) return std::nullopt;
  std::string name;
  for (const char* p = uri + prefix.size(); *p; ++p) {
    if (*p == '%') {
      // The second digit is read only after a valid first one: with "%" at the end of the URI,
      // p[1] is the NUL and p[2] would lie past the string.
      const int hi = hex(p[1]), lo = hi < 0 ? -1 : hex(p[2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      name += static_cast<char>(hi * 16 + lo);
      p += 2;
    } else if (*p == '/' || *p == '?' || *p == '#') {
      // These characters end the name. One that belongs to the name arrives as an escape, such as
      // %2F, because queue_uri encodes it.
      break;
    } else {
      name += *p;
    }
  }
  // A decoded %00 would cut the name short wherever it is used as a C string.
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  return k72::to_utf16(name);
}

void register_device_scheme() {
  // Listed as a USB device (which the printer behind the queue is), since
  // PAPPL's autoadd looks at USB devices only.
  papplDeviceAddScheme(kDeviceScheme, PAPPL_DEVTYPE_USB, list_devices, open_device, close_device, read_device,
                       write_device, device_status, device_id);
}

}  // namespace k72app
