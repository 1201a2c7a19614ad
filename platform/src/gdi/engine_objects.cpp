#include "engine_objects.h"

#include <map>

namespace k72::gdi {
namespace {

struct Tables {
  std::mutex lock;
  uintptr_t next = 0x5000;
  std::map<uintptr_t, std::unique_ptr<Surface>> surfaces;
  std::map<uintptr_t, std::shared_ptr<Device>> devices;
};

Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

HSURF add_surface(std::unique_ptr<Surface> surface) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next++;
  surface->so.hsurf = reinterpret_cast<HSURF>(id);
  t.surfaces[id] = std::move(surface);
  return reinterpret_cast<HSURF>(id);
}

Surface* find_surface(HSURF hsurf) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
  return it == t.surfaces.end() ? nullptr : it->second.get();
}

Surface* surface_of(const SURFOBJ* so) {
  if (!so) return nullptr;
  Surface* s = find_surface(so->hsurf);
  return s && &s->so == so ? s : nullptr;
}

bool delete_surface(HSURF hsurf) {
  auto& t = tables();
  std::unique_ptr<Surface> gone;
  std::lock_guard guard(t.lock);
  auto it = t.surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
  if (it == t.surfaces.end()) return false;
  gone = std::move(it->second);
  t.surfaces.erase(it);
  return true;
}

HDEV add_device(std::shared_ptr<Device> device) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  uintptr_t id = t.next++;
  t.devices[id] = std::move(device);
  return reinterpret_cast<HDEV>(id);
}

std::shared_ptr<Device> find_device(HDEV hdev) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  auto it = t.devices.find(reinterpret_cast<uintptr_t>(hdev));
  return it == t.devices.end() ? nullptr : it->second;
}

void remove_device(HDEV hdev) {
  auto& t = tables();
  std::lock_guard guard(t.lock);
  t.devices.erase(reinterpret_cast<uintptr_t>(hdev));
}

}  // namespace k72::gdi
