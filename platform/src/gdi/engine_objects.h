// The engine's objects behind the driver-interface handles: surfaces,
// devices, palettes and semaphores. Handle values count up and are never
// reused, so a deleted or foreign handle is simply not found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "win/winddi.h"

namespace k72::gdi {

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
Surface* surface_of(const SURFOBJ* so);  // null unless so is one of ours
bool delete_surface(HSURF hsurf);

// Devices are made by whoever drives a driver (the print player, an
// application's device context) and removed when it is done.
HDEV add_device(std::shared_ptr<Device> device);
std::shared_ptr<Device> find_device(HDEV hdev);
void remove_device(HDEV hdev);

}  // namespace k72::gdi
