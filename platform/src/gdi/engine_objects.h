// The engine's objects behind the driver-interface handles: surfaces,
// devices, palettes and semaphores. Handle values count up and are never
// reused, so a deleted or foreign handle is simply not found.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "win/winddi.h"

namespace k72::gdi {

// Objects behind handle values. Values count up from a base and are never
// reused; Ptr is unique_ptr (the table owns) or shared_ptr (callers may keep
// the object while it is removed).
template <class T, class Ptr = std::unique_ptr<T>>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t first) : next_(first) {}
  uintptr_t add(Ptr item) {
    std::lock_guard guard(lock_);
    uintptr_t id = next_++;
    items_[id] = std::move(item);
    return id;
  }
  // The object; it stays valid until it is removed.
  T* find(uintptr_t id) {
    std::lock_guard guard(lock_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
  }
  // A shared_ptr table's own reference to the object.
  Ptr share(uintptr_t id) {
    std::lock_guard guard(lock_);
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
  }
  // Removes the object; it is destroyed outside the table's lock.
  bool erase(uintptr_t id) {
    Ptr gone;
    {
      std::lock_guard guard(lock_);
      auto it = items_.find(id);
      if (it == items_.end()) return false;
      gone = std::move(it->second);
      items_.erase(it);
    }
    return true;
  }

 private:
  std::mutex lock_;
  uintptr_t next_;
  std::map<uintptr_t, Ptr> items_;
};

// A bitmap surface. The SURFOBJ comes first so that the SURFOBJ pointer the
// driver is given leads back to its surface.
struct Surface {
  SURFOBJ so{};
  std::unique_ptr<uint8_t[]> owned;  // the bits when the engine allocated them
  FLONG hooks = 0;
};

// A device as the engine sees it: the driver's DHPDEV and whether the job
// it prints was cancelled.
struct Device {
  DHPDEV dhpdev = nullptr;
  std::function<bool()> aborted;  // empty: not printing a job
};

// Surfaces; locked surfaces stay valid until deleted.
HSURF add_surface(std::unique_ptr<Surface> surface);
Surface* find_surface(HSURF hsurf);
bool delete_surface(HSURF hsurf);

// Devices are made by whoever drives a driver (the print player, an
// application's device context) and removed when it is done.
HDEV add_device(std::shared_ptr<Device> device);
std::shared_ptr<Device> find_device(HDEV hdev);
void remove_device(HDEV hdev);

}  // namespace k72::gdi
