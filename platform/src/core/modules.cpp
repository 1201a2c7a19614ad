// LoadLibrary / GetProcAddress / FreeLibrary over dlopen and dlsym, module
// handles and names, and the pseudo-modules kernel32.dll and WtsApi32.dll.
#include "k72/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "k72/paths.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Carries the Windows module calls over to the dynamic loader. A load request is matched against
// the pseudo-modules first, then against files in several directories, and a file found is opened
// with dlopen and told through DllMain. The handle of a real module is its dlopen handle; that of
// a pseudo-module is the address of its function table. One registry holds both kinds, and the
// calls that take a handle check it there before using it.
struct PseudoFunction {
  ModuleFunction fn;
  unsigned min_major, min_minor;  // first Windows version that has it
};
struct PseudoModule {
  std::map<std::string, PseudoFunction> functions;
};

bool os_has(const PseudoFunction& f) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExW(&v);
  // A function registered for 6.1 is offered on 6.1, 6.2 and 10.0 but hidden on 6.0. A minimum of
  // 0.0 makes it visible on each version.
  return v.dwMajorVersion > f.min_major || (v.dwMajorVersion == f.min_major && v.dwMinorVersion >= f.min_minor);
}

struct LoadedModule {
  std::filesystem::path path;
  // Stays 0 for a module that find_loaded merely noticed, and FreeLibrary refuses such a handle.
  int loads = 0;  // LoadLibrary calls not yet freed
  bool attached = false;
};

struct Registry {
  // Recursive because GetProcAddress calls known_module with the lock held, and because DllMain
  // runs under the lock and may call back into this API on the same thread.
  std::recursive_mutex mutex;
  // The addresses of these values serve as module handles. std::map keeps them fixed while other
  // entries are added; erasing an entry would leave callers with a dangling handle.
  std::map<std::string, PseudoModule> pseudo;  // key: folded name without ".dll"
  std::map<void*, LoadedModule> loaded;         // key: dlopen handle
};

Registry& registry() {
  static auto* r = [] {
    auto* reg = new Registry;
    // Indexing alone creates the entry, so both modules can be found before a function has been
    // registered for them.
    reg->pseudo["kernel32"];
    reg->pseudo["wtsapi32"];
    return reg;
  }();
  return *r;
}

std::string fold8(std::string_view s) { return to_utf8(fold_case(to_utf16(s))); }

std::string pseudo_key(std::string_view name) {
  std::string key = fold8(name);
  // "KERNEL32.DLL" and "kernel32" both become "kernel32". A name that is just ".dll" is kept, so
  // stripping never produces an empty key.
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
  return key;
}

PseudoModule* find_pseudo(std::string_view name) {
  auto& pseudo = registry().pseudo;
  auto it = pseudo.find(pseudo_key(name));
  return it == pseudo.end() ? nullptr : &it->second;
}

bool is_pseudo_handle(HMODULE h) {
  // Compares addresses without dereferencing h, so an arbitrary handle value may be passed in.
  for (auto& [key, module] : registry().pseudo)
    if (reinterpret_cast<HMODULE>(&module) == h) return true;
  return false;
}

std::string pseudo_name(HMODULE h) {
  for (auto& [key, module] : registry().pseudo)
    if (reinterpret_cast<HMODULE>(&module) == h) return key + ".dll";
  return {};
}

std::filesystem::path dl_path(void* dl) {
  link_map* lm = nullptr;
  // The loader gives the main program an empty name, so that case takes its path from
  // executable_path.
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !lm->l_name || !*lm->l_name) return executable_path();
  return lm->l_name;
}

void* main_program() {
  // Opened once and kept, so comparisons with the main program's handle see the same value
  // throughout.
  static void* self = dlopen(nullptr, RTLD_NOW);
  return self;
}

// File names tried for one requested name: as given, then with ".dll"
// replaced by or extended with ".so".
std::vector<std::string> candidate_names(const std::string& name) {
  std::vector<std::string> out{name};
  std::string folded = fold8(name);
  auto dot = name.find_last_of('.');
  auto slash = name.find_last_of('/');
  // A dot before the last slash belongs to a directory: "lib.d/foo" has no extension and still
  // gets the two suffixes.
  bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  // "Foo.dll" is tried as "Foo.dll" and "Foo.so", plain "foo" as "foo", "foo.so" and "foo.dll",
  // and "foo.bar" only as it stands.
  if (folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".dll") == 0) {
    out.push_back(name.substr(0, name.size() - 4) + ".so");
  } else if (!has_ext) {
    out.push_back(name + ".so");
    out.push_back(name + ".dll");
  }
  return out;
}

// A file in dir whose name matches case-insensitively (an exact match wins).
std::optional<std::filesystem::path> find_in_dir(const std::filesystem::path& dir, const std::string& name) {
  // With the error code a missing or unreadable directory gives no match instead of an exception,
  // and the search moves on.
  std::error_code ec;
  if (std::filesystem::is_regular_file(dir / name, ec)) return dir / name;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (equal_nocase(it->path().filename().string(), name) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

// Looks up the address of this very function, which yields the directory of the image that
// contains this code.
std::filesystem::path own_library_dir() { return module_path_of(reinterpret_cast<const void*>(&own_library_dir)).parent_path(); }

// Calls the module's own DllMain export, if it has one.
BOOL call_dll_main(void* dl, DWORD reason) {
  // dlsym on a handle also searches the libraries the module depends on, so the symbol's file must
  // be compared with the module's own. A module without its own DllMain counts as successfully
  // initialised.
  void* sym = dlsym(dl, "DllMain");
  if (!sym) return TRUE;
  Dl_info info{};
  if (!dladdr(sym, &info) || !info.dli_fname) return TRUE;
  std::error_code ec;
  if (!std::filesystem::equivalent(info.dli_fname, dl_path(dl), ec)) return TRUE;  // a dependency's, not its own
  auto fn = reinterpret_cast<K72_DLLMAIN>(sym);
  return fn(reinterpret_cast<HINSTANCE>(dl), reason, nullptr);
}

HMODULE open_module(const std::filesystem::path& path) {
  std::error_code ec;
  bool exists = std::filesystem::exists(path, ec);
  // Discards an older message, so the text read after a failure belongs to this dlopen.
  dlerror();
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = dlerror();
    // The file itself may exist while a library it needs does not; the loader's message tells this
    // apart from a file that is no loadable module.
    bool missing_dependency = why && std::string_view(why).find("cannot open shared object file") != std::string_view::npos;
    SetLastError(!exists || missing_dependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // dlopen returns the same handle for a file that is already open, so repeated loads meet in one
  // entry. Each successful call keeps one dlopen reference, which FreeLibrary gives back.
  LoadedModule& m = reg.loaded[dl];
  m.path = dl_path(dl);
  ++m.loads;
  if (!m.attached) {
    // Set before DllMain runs, so a nested load of the same module from inside DllMain does not
    // attach it twice.
    m.attached = true;
    // A refused attach is undone in full: detach notice, entry, then dlopen reference. The
    // reference m is dangling after the erase and must not be used from there on.
    if (!call_dll_main(dl, DLL_PROCESS_ATTACH)) {
      call_dll_main(dl, DLL_PROCESS_DETACH);
      reg.loaded.erase(dl);
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return reinterpret_cast<HMODULE>(dl);
}

// A module already in the process whose file name matches (case folded).
HMODULE find_loaded(const std::string& name) {
  struct Search {
    std::vector<std::string> names;
    std::string found;
  } search{candidate_names(name), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        // The main program is listed without a name and is skipped here.
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        std::string file = std::filesystem::path(info->dlpi_name).filename().string();
        for (const auto& n : s->names) {
          if (equal_nocase(file, n)) {
            s->found = info->dlpi_name;
            return 1;
          }
        }
        return 0;
      },
      &search);
  if (search.found.empty()) return nullptr;
  // RTLD_NOLOAD yields a handle only if the module is already resident, but still adds a
  // reference, which the dlclose below returns.
  void* dl = dlopen(search.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.loaded.find(dl);
  // Recorded with a load count of 0, so GetProcAddress and GetModuleFileNameW accept the handle.
  // As attached stays false, a later LoadLibrary still runs DllMain.
  if (it == reg.loaded.end()) {
    reg.loaded[dl].path = search.found;
  }
  dlclose(dl);  // the module stays loaded; only the extra reference goes
  return reinterpret_cast<HMODULE>(dl);
}

HMODULE load_library(const std::u16string& wname, const void* caller) {
  if (wname.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = to_utf8(wname);
  if (PseudoModule* p = find_pseudo(name)) return reinterpret_cast<HMODULE>(p);

  // The colon test makes a drive-relative name such as "C:foo.dll" count as having a directory.
  bool has_dir = wname.find_first_of(u"\\/") != std::u16string::npos || (wname.size() >= 2 && wname[1] == u':');
  if (has_dir) {
    uint32_t err = 0;
    auto mapped = to_host_path(wname, &err);
    if (!mapped) {
      SetLastError(err);
      return nullptr;
    }
    auto dir = mapped->parent_path();
    // A name with a directory is looked for in that directory alone. The first file found decides:
    // if it fails to open, no further candidate is tried.
    for (const auto& n : candidate_names(mapped->filename().string()))
      if (auto found = find_in_dir(dir, n)) return open_module(*found);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  // Search order: the caller's directory, the executable's, then library_dir. Within one directory
  // all name variants are tried before the next directory.
  std::vector<std::filesystem::path> dirs;
  if (caller) dirs.push_back(module_path_of(caller).parent_path());
  dirs.push_back(executable_path().parent_path());
  dirs.push_back(library_dir());
  std::error_code ec;
  for (const auto& dir : dirs) {
    if (dir.empty()) continue;
    for (const auto& n : candidate_names(name))
      if (auto found = find_in_dir(dir, n)) return open_module(*found);
  }
  // Last, the host's own library search (system libraries).
  for (const auto& n : candidate_names(name)) {
    // This open serves only to learn the resolved path. The module is then opened again through
    // open_module, which does the counting and the DllMain call.
    if (void* dl = dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      auto path = dl_path(dl);
      dlclose(dl);
      return open_module(path);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

bool known_module(HMODULE h) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // The main program is accepted without a registry entry.
  return h == reinterpret_cast<HMODULE>(main_program()) || reg.loaded.count(h) != 0;
}

}  // namespace

void register_module_function(std::string_view module, std::string_view name, ModuleFunction fn, unsigned min_major,
                              unsigned min_minor) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // An unknown module name creates a new pseudo-module, which load_library then finds ahead of a
  // real file of that name. A null fn removes the function but leaves the module.
  auto& functions = reg.pseudo[pseudo_key(module)].functions;
  if (fn) functions[std::string(name)] = PseudoFunction{fn, min_major, min_minor};
  else functions.erase(std::string(name));
}

void register_module_function(std::string_view module, std::string_view name, ModuleFunction fn) {
  register_module_function(module, name, fn, 0, 0);
}

std::filesystem::path module_path_of(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
  std::filesystem::path p = info.dli_fname;
  // dladdr may report the main program under the name it was started with, which can be relative,
  // so the absolute path is fetched instead. An address outside every loaded image has already
  // returned an empty path.
  if (p.is_relative() || p.empty()) return executable_path();
  return p;
}

// Compares device and inode instead of paths, so a file reached through a symbolic or hard link is
// recognised too. The main program is checked separately because the loader lists it without a
// name.
bool is_loaded_image(dev_t dev, ino_t ino) {
  struct Search {
    dev_t dev;
    ino_t ino;
    bool found = false;
  } search{dev, ino};
  auto same = [&](const char* path) {
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
  };
  if (same("/proc/self/exe")) return true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        struct stat st{};
        if (info->dlpi_name && *info->dlpi_name && ::stat(info->dlpi_name, &st) == 0 && st.st_dev == s->dev &&
            st.st_ino == s->ino) {
          s->found = true;
          return 1;
        }
        return 0;
      },
      &search);
  return search.found;
}

std::filesystem::path executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

std::filesystem::path library_dir() {
  // K72_LIB_DIR wins over K72_BUILD_DIR, and a variable set to an empty string counts as unset.
  if (const char* v = std::getenv("K72_LIB_DIR"); v && *v) return v;
  if (const char* v = std::getenv("K72_BUILD_DIR"); v && *v) return std::filesystem::path(v) / "lib";
  return own_library_dir();
}

}  // namespace k72

using namespace k72;

extern "C" {

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
  // The return address must be taken here, in the exported function: it lies in the calling
  // module, whose directory is searched first. A null name becomes empty and fails with
  // ERROR_INVALID_PARAMETER.
  return load_library(name ? std::u16string(name) : std::u16string(), __builtin_return_address(0));
}

HMODULE WINAPI LoadLibraryA(LPCSTR name) { return load_library(to_utf16(name), __builtin_return_address(0)); }

// The file handle and flags are ignored, so this behaves as LoadLibraryW.
HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
  return load_library(name ? std::u16string(name) : std::u16string(), __builtin_return_address(0));
}

BOOL WINAPI FreeLibrary(HMODULE h) {
  auto& reg = registry();
  std::unique_lock lock(reg.mutex);
  if (is_pseudo_handle(h)) return TRUE;
  auto it = reg.loaded.find(h);
  if (it == reg.loaded.end() || it->second.loads == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The last release sends the detach notice while the code is still mapped, and dlclose must stay
  // after it. Earlier releases just drop one dlopen reference.
  if (--it->second.loads == 0) {
    if (it->second.attached) call_dll_main(h, DLL_PROCESS_DETACH);
    reg.loaded.erase(it);
  }
  dlclose(h);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE h, LPCSTR name) {
  // Windows callers pass an ordinal as a pointer value below 0x10000, so this test must precede
  // any read of name as a string.
  if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);  // ordinals are not supported
    return nullptr;
  }
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (auto& [key, module] : reg.pseudo) {
    if (reinterpret_cast<HMODULE>(&module) != h) continue;
    auto it = module.functions.find(name);
    // A function newer than the reported Windows version looks exactly like a missing one.
    if (it == module.functions.end() || !os_has(it->second)) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<FARPROC>(it->second.fn);
  }
  // dlsym needs a genuine handle, so an unknown value is turned away before it gets there.
  if (!known_module(h)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* sym = dlsym(h, name);
  if (sym && h != reinterpret_cast<HMODULE>(main_program())) {
    // Only the module's own exports, not those of the libraries it uses.
    Dl_info info{};
    std::error_code ec;
    if (!dladdr(sym, &info) || !info.dli_fname || !std::filesystem::equivalent(info.dli_fname, reg.loaded[h].path, ec))
      sym = nullptr;
  }
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  if (!name) return reinterpret_cast<HMODULE>(main_program());
  std::string n = to_utf8(name);
  if (PseudoModule* p = find_pseudo(n)) return reinterpret_cast<HMODULE>(p);
  // Only the file name counts; the directory is dropped, and a request for "foo.dll" can also
  // match a loaded "foo.so".
  std::string file = std::filesystem::path(to_host_path(std::u16string_view(name)).value_or(n)).filename().string();
  if (HMODULE h = find_loaded(file)) return h;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (!name) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(to_utf16(name).c_str());
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  HMODULE h = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    // With this flag, name is an address inside a module and not a string.
    auto path = module_path_of(reinterpret_cast<const void*>(name));
    if (path.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    // find_loaded skips the main program, so it is recognised by its path here.
    h = path == executable_path() ? reinterpret_cast<HMODULE>(main_program()) : find_loaded(path.filename().string());
  } else {
    h = GetModuleHandleW(name);
  }
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *out = h;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE h, LPWSTR out, DWORD size) {
  std::filesystem::path path;
  {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (!h || h == reinterpret_cast<HMODULE>(main_program())) {
      path = executable_path();
    } else if (is_pseudo_handle(h)) {
      // A pseudo-module has no file, so its path is composed from the system directory and its
      // key.
      path = to_host_path(system_dir() + u"\\" + to_utf16(pseudo_name(h))).value_or("");
    } else if (auto it = reg.loaded.find(h); it != reg.loaded.end()) {
      path = it->second.path;
    } else {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
  }
  std::u16string s = to_utf16(path.string());
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The size includes the terminator: a 10-character path with size 10 is cut to 9 characters plus
  // the terminator, and 10 is returned.
  if (s.size() + 1 > size) {
    std::char_traits<char16_t>::copy(out, s.data(), size - 1);
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::char_traits<char16_t>::copy(out, s.c_str(), s.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(s.size());
}

DWORD WINAPI GetModuleFileNameA(HMODULE h, LPSTR out, DWORD size) {
  std::u16string w(32768, u'\0');
  DWORD n = GetModuleFileNameW(h, w.data(), static_cast<DWORD>(w.size()));
  if (n == 0) return 0;
  std::string s = to_utf8(std::u16string_view(w.data(), n));
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Sizes here count UTF-8 bytes after conversion, so the result can differ from the wide call's.
  if (s.size() + 1 > size) {
    std::memcpy(out, s.data(), size - 1);
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

}  // extern "C"
