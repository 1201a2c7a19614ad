// Resource tables that modules register, looked up by module handle, name
// and the user-interface language (K72_UI_LANG).
#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <vector>

#include "k72/modules.h"
#include "k72/strings.h"
#include "model.h"
#include "win/winbase.h"
#include "win/winnls.h"

namespace k72::ui {
namespace {

// The table is not owned: registration stores the caller's pointer, so the table must outlive its
// entry.
struct Registered {
  const ModuleResources* table;
  std::filesystem::path path;
  std::optional<HINSTANCE> handle;  // found on first lookup: the module may still be loading at registration
};

struct Registry {
  std::mutex m;
  std::vector<Registered> tables;
};

// Allocated once and never freed, so a late unregister_resources still finds a live mutex and
// vector.
Registry& registry() {
  static Registry* r = new Registry;  // modules unregister while statics go away
  return *r;
}

HINSTANCE handle_of(const std::filesystem::path& path) {
  // The executable may have been started through a link: compare files, not names.
  std::error_code ec;
  // An empty path counts as the program itself. The error_code overload keeps a file that cannot
  // be examined from throwing; the comparison then just yields false.
  if (path.empty() || path == k72::executable_path() || std::filesystem::equivalent(path, k72::executable_path(), ec))
    return GetModuleHandleW(nullptr);
  // RTLD_NOLOAD only asks for a library that is already mapped, so a lookup never loads a module
  // as a side effect.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  dlclose(dl);  // only the handle is wanted; the module's own loads keep it mapped
  return reinterpret_cast<HINSTANCE>(dl);
}

// Collects tables in registration order, which later decides ties in choose. The lock covers the
// whole walk because the walk also writes the cached handles.
std::vector<const ModuleResources*> tables_of(HINSTANCE module) {
  // A null module means the executable, the same handle that handle_of gives for the program's own
  // path.
  if (!module) module = GetModuleHandleW(nullptr);
  std::vector<const ModuleResources*> out;
  std::lock_guard lock(registry().m);
  for (Registered& r : registry().tables) {
    if (!r.handle) r.handle = handle_of(r.path);
    if (*r.handle == module) out.push_back(r.table);
  }
  return out;
}

bool name_matches(const DialogTemplate& t, LPCWSTR name) {
  // A name may be a small integer cast to a pointer, so it must be tested before being read as
  // text. A template id of 0 means no number, so it never matches.
  if (IS_INTRESOURCE(name)) return t.id != 0 && t.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  return t.name && k72::equal_nocase(std::u16string_view(t.name), std::u16string_view(name));
}

// The copy in the wanted language, else the English one, else any.
template <class T>
const T* choose(const std::vector<const T*>& found, LANGID lang) {
  // Only primary languages are compared, so a British English request accepts a US English copy.
  // Among equal candidates the first one found wins.
  for (const T* f : found)
    if (PRIMARYLANGID(f->lang) == PRIMARYLANGID(lang)) return f;
  for (const T* f : found)
    if (PRIMARYLANGID(f->lang) == LANG_ENGLISH) return f;
  return found.empty() ? nullptr : found.front();
}

}  // namespace

void register_resources(const ModuleResources* table) {
  if (!table) return;
  std::lock_guard lock(registry().m);
  // The module's path is worked out from the address of the table itself, so callers need not say
  // which module they are.
  registry().tables.push_back(Registered{table, k72::module_path_of(table), std::nullopt});
}

void unregister_resources(const ModuleResources* table) {
  std::lock_guard lock(registry().m);
  // Entries are matched by address, so a table registered twice loses both entries in one call.
  std::erase_if(registry().tables, [&](const Registered& r) { return r.table == table; });
}

}  // namespace k72::ui

namespace k72::ui::detail {

LANGID ui_language() { return GetUserDefaultUILanguage(); }
bool japanese() { return PRIMARYLANGID(ui_language()) == LANG_JAPANESE; }

const DialogTemplate* lookup_template(HINSTANCE module, LPCWSTR name, LANGID lang) {
  if (!name) return nullptr;
  std::vector<const DialogTemplate*> found;
  // Pointers into the tables are collected, not copies, so the result is usable only while the
  // module's table exists.
  for (const ModuleResources* t : tables_of(module))
    for (const DialogTemplate& d : t->dialogs)
      if (name_matches(d, name)) found.push_back(&d);
  return choose(found, lang);
}

const char16_t* lookup_string(HINSTANCE module, UINT id, LANGID lang) {
  std::vector<const StringEntry*> found;
  for (const ModuleResources* t : tables_of(module))
    for (const StringEntry& s : t->strings)
      if (s.id == id) found.push_back(&s);
  const StringEntry* s = choose(found, lang);
  return s ? s->text : nullptr;
}

// Accepts either literal text or a string id cast to a pointer. Null and an id with no string both
// give an empty result, so callers cannot tell these apart.
std::u16string resource_text(HINSTANCE module, LPCWSTR text) {
  if (!text) return {};
  if (IS_INTRESOURCE(text)) {
    const char16_t* s = lookup_string(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), ui_language());
    return s ? s : u"";
  }
  return text;
}

}  // namespace k72::ui::detail

using namespace k72::ui::detail;

extern "C" {

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  const char16_t* s = lookup_string(hInstance, uID, ui_language());
  if (!lpBuffer) return 0;
  if (!s) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    return 0;
  }
  int len = static_cast<int>(k72::wide_length(s));
  // A size of zero asks for the string itself: the buffer is treated as a pointer variable and
  // receives the address of the table's text, with nothing copied.
  if (cchBufferMax == 0) {
    *reinterpret_cast<const char16_t**>(lpBuffer) = s;
    return len;
  }
  // One place is kept for the terminator: a string of 10 with a buffer of 4 copies 3 characters
  // and returns 3.
  int n = std::min(len, cchBufferMax - 1);
  std::copy_n(s, n, lpBuffer);
  lpBuffer[n] = 0;
  return n;
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  const char16_t* s = lookup_string(hInstance, uID, ui_language());
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  if (!s) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    lpBuffer[0] = 0;
    return 0;
  }
  // The size counts bytes of UTF-8, not characters. For a two-byte character and a buffer of 2, n
  // starts at 1, u[1] is a continuation byte, so n drops to 0 and the result is empty.
  std::string u = k72::to_utf8(s);
  // Never cut a UTF-8 sequence in half.
  size_t n = std::min(u.size(), static_cast<size_t>(cchBufferMax - 1));
  while (n > 0 && n < u.size() && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  std::copy_n(u.data(), n, lpBuffer);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

}  // extern "C"
