/*
 * Keeps the process-wide surface and device tables and converts between typed handles and their
 * integer keys; surfaces belong to their table, while devices are shared with their callers.
 */
#include "engine_objects.h"

namespace k72::gdi {
namespace {

HandleTable<Surface>& surfaces() {
  static HandleTable<Surface> t(0x5000);
  return t;
}

HandleTable<Device, std::shared_ptr<Device>>& devices() {
  static HandleTable<Device, std::shared_ptr<Device>> t(0x6000);
  return t;
}

}  // namespace

HSURF add_surface(std::unique_ptr<Surface> surface) {
  // The raw pointer is taken before ownership moves into the table, because the handle to store in
  // the surface is known only afterwards.
  Surface* s = surface.get();
  uintptr_t id = surfaces().add(std::move(surface));
  s->so.hsurf = reinterpret_cast<HSURF>(id);
  return s->so.hsurf;
}

Surface* find_surface(HSURF hsurf) { return surfaces().find(reinterpret_cast<uintptr_t>(hsurf)); }

bool delete_surface(HSURF hsurf) { return surfaces().erase(reinterpret_cast<uintptr_t>(hsurf)); }

HDEV add_device(std::shared_ptr<Device> device) {
  return reinterpret_cast<HDEV>(devices().add(std::move(device)));
}

std::shared_ptr<Device> find_device(HDEV hdev) { return devices().share(reinterpret_cast<uintptr_t>(hdev)); }

void remove_device(HDEV hdev) { devices().erase(reinterpret_cast<uintptr_t>(hdev)); }

}  // namespace k72::gdi
