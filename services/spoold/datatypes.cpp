#include "datatypes.h"

#include <map>
#include <mutex>

#include "k72/strings.h"

namespace k72::spoold {
namespace {

std::mutex g_lock;
std::map<std::u16string, DatatypeProcessor>& table() {
  static std::map<std::u16string, DatatypeProcessor> processors;
  return processors;
}

}  // namespace

void register_datatype(const std::u16string& name, DatatypeProcessor processor) {
  std::lock_guard guard(g_lock);
  table()[k72::fold_case(name)] = std::move(processor);
}

// Entries are never removed, so the pointer stays valid.
const DatatypeProcessor* find_datatype(const std::u16string& name) {
  std::lock_guard guard(g_lock);
  auto it = table().find(k72::fold_case(name));
  return it == table().end() ? nullptr : &it->second;
}

bool is_raw_datatype(const std::u16string& name) { return k72::equal_nocase(name, u"RAW"); }

}  // namespace k72::spoold
