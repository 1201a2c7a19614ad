#include "datatypes.h"

#include <map>
#include <mutex>

#include "k72/strings.h"

namespace k72::spoold {
namespace {

struct Registered {
  DatatypeProcessor processor;
  bool plays_while_spooling = false;
};

std::mutex g_lock;
std::map<std::u16string, Registered>& table() {
  static std::map<std::u16string, Registered> processors;
  return processors;
}

}  // namespace

void register_datatype(const std::u16string& name, DatatypeProcessor processor, bool plays_while_spooling) {
  std::lock_guard guard(g_lock);
  table()[k72::fold_case(name)] = Registered{std::move(processor), plays_while_spooling};
}

// Entries are never removed, so the pointer stays valid.
const DatatypeProcessor* find_datatype(const std::u16string& name) {
  std::lock_guard guard(g_lock);
  auto it = table().find(k72::fold_case(name));
  return it == table().end() ? nullptr : &it->second.processor;
}

bool is_raw_datatype(const std::u16string& name) { return k72::equal_nocase(name, u"RAW"); }

bool streams_while_spooling(const std::u16string& name) {
  if (is_raw_datatype(name)) return true;
  std::lock_guard guard(g_lock);
  auto it = table().find(k72::fold_case(name));
  return it != table().end() && it->second.plays_while_spooling;
}

}  // namespace k72::spoold
