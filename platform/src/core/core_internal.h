// Pieces shared by the sources of the core platform area.
#pragma once

#include <string>
#include <string_view>

namespace k72 {

// Conversions that report malformed input through *bad (set, never cleared).
std::u16string utf8_to_utf16(std::string_view s, bool* bad);
std::string utf16_to_utf8(std::u16string_view s, bool* bad);

}  // namespace k72

#include <memory>
#include <vector>

#include "k72/handles.h"

namespace k72 {

// Mixed into objects a wait can find abandoned (mutexes); asked under
// wait_lock() right after a successful try_acquire.
class AbandonableObject {
 public:
  virtual ~AbandonableObject() = default;
  virtual bool take_abandoned() = 0;
};

// The wait behind WaitForSingleObject / WaitForMultipleObjects.
DWORD wait_for_objects(const std::vector<std::shared_ptr<KernelObject>>& objs, bool wait_all, DWORD timeout_ms);

}  // namespace k72
