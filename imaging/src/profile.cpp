// Conversion of the page raster from sRGB to the printer's CMYK through an
// ICC profile, with Little CMS loaded from the profile's own folder.
#include "clut_plugin.h"
#include "host_path.h"
#include "parallel.h"
#include "rovu_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "k72/kept_memory.h"
#include "win/windows.h"

namespace {

// The few Little CMS entry points used, declared from its public API.
typedef void* (*OpenProfileFromFileFn)(const char* name, const char* access);
typedef void* (*CreateSRGBProfileFn)(void);
typedef void* (*CreateTransformFn)(void* input, uint32_t in_format, void* output, uint32_t out_format,
                                   uint32_t intent, uint32_t flags);
typedef void (*DoTransformFn)(void* transform, const void* in, void* out, uint32_t pixels);
typedef void (*DeleteTransformFn)(void* transform);
typedef int (*CloseProfileFn)(void* profile);

// Pixel formats: 8-bit RGB stored blue first, and 8-bit CMYK.
constexpr uint32_t kTypeBgr8 = (4u << 16) | (3u << 3) | 1u | (1u << 10);
constexpr uint32_t kTypeCmyk8 = (6u << 16) | (4u << 3) | 1u;
constexpr uint32_t kBlackPointCompensation = 0x2000;

constexpr const char kLcmsName[] = "lcms.dll";

// Library path: the profile path with everything after its last separator
// (searched from the end while beyond the 6th character) replaced.
void lcms_path(const char* profile, char* out, size_t size) {
  size_t len = strlen(profile);
  size_t cut = len;
  for (size_t i = len; i > 6;) {
    --i;
    if (profile[i] == '\\' || profile[i] == '/') {
      cut = i;
      break;
    }
  }
  if (cut == len) {
    snprintf(out, size, "%s", profile);
    return;
  }
  snprintf(out, size, "%.*s%c%s", static_cast<int>(cut), profile, profile[cut], kLcmsName);
}

struct Lcms {
  void* lib = nullptr;
  void* out_profile = nullptr;
  void* in_profile = nullptr;
  void* transform = nullptr;
  DoTransformFn run = nullptr;
  DeleteTransformFn del = nullptr;
  CloseProfileFn close = nullptr;
  bool release_bound = false;  // del and close looked up (and logged when missing)
  rovu::clut::Plugin* plugin = nullptr;  // the table plug-in's context, if used
};

void* find_quietly(void* lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

// Finds an entry point; logs the failure with the error number.
void* bind(Lcms& l, const char* name) {
  FARPROC f = GetProcAddress(static_cast<HMODULE>(l.lib), name);
  if (!f) {
    char text[96];
    snprintf(text, sizeof text, "GetProcAddress:%s:GLE:", name);
    rovu::log_dec(text, static_cast<int>(GetLastError()));
  }
  return reinterpret_cast<void*>(f);
}

// The two functions that release what create_transform made.
void bind_release(Lcms& l) {
  if (l.release_bound) return;
  l.release_bound = true;
  l.del = reinterpret_cast<DeleteTransformFn>(bind(l, "cmsDeleteTransform"));
  l.close = reinterpret_cast<CloseProfileFn>(bind(l, "cmsCloseProfile"));
}

// Deletes the transform and closes the profiles; the library stays loaded.
void release(Lcms& l) {
  if (l.transform) {
    if (!l.release_bound) l.del = reinterpret_cast<DeleteTransformFn>(bind(l, "cmsDeleteTransform"));
    if (l.del) l.del(l.transform);
  }
  if (l.out_profile || l.in_profile) {
    if (!l.release_bound) l.close = reinterpret_cast<CloseProfileFn>(bind(l, "cmsCloseProfile"));
    if (l.close) {
      if (l.out_profile) l.close(l.out_profile);
      if (l.in_profile) l.close(l.in_profile);
    }
  }
  rovu::clut::close(l.plugin);
  l.transform = l.out_profile = l.in_profile = nullptr;
  l.plugin = nullptr;
}

// Little CMS's intent and flags for the driver's intent number.
void lcms_intent(INT intent, uint32_t& lcms, uint32_t& flags) {
  lcms = 0;
  flags = 0;
  if (intent == 1) {
    lcms = 1;
    flags = kBlackPointCompensation;
  } else if (intent == 2) {
    lcms = 2;
  }
}

// The one place the transform is made: the profiles are opened and the
// transform created in l, each failure logged. Returns false on failure
// (what was made so far stays in l for release).
bool create_transform(Lcms& l, const char* profile, uint32_t intent, uint32_t flags) {
  auto open = reinterpret_cast<OpenProfileFromFileFn>(bind(l, "cmsOpenProfileFromFile"));
  if (!open) return false;
  errno = 0;
  l.out_profile = open(profile, "r");
  if (!l.out_profile) {
    rovu::log_dec("cmsOpenProfileFromFile:GLE:", errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_BAD_FORMAT);
    return false;
  }
  auto srgb = reinterpret_cast<CreateSRGBProfileFn>(bind(l, "cmsCreate_sRGBProfile"));
  if (!srgb) return false;
  l.in_profile = srgb();
  if (!l.in_profile) {
    rovu::log_dec("cmsCreate_sRGBProfile:GLE:", ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  auto create = reinterpret_cast<CreateTransformFn>(bind(l, "cmsCreateTransform"));
  if (!create) return false;
  // The table plug-in's transform where it applies, else Little CMS's own.
  l.plugin = rovu::clut::open(find_quietly, l.lib);
  if (l.plugin)
    l.transform = rovu::clut::create_transform(l.plugin, l.in_profile, kTypeBgr8, l.out_profile, kTypeCmyk8, intent,
                                               flags);
  if (!l.transform) l.transform = create(l.in_profile, kTypeBgr8, l.out_profile, kTypeCmyk8, intent, flags);
  if (!l.transform) {
    rovu::log_dec("cmsCreateTransform:GLE:", ERROR_INVALID_PARAMETER);
    return false;
  }
  l.run = reinterpret_cast<DoTransformFn>(bind(l, "cmsDoTransform"));
  return l.run != nullptr;
}

// Rows a thread converts at a time.
constexpr int kTransformChunkRows = 32;

void run_transform(const Lcms& l, const BYTE* input, BYTE* output, INT width, INT rows) {
  if (width <= 0 || rows <= 0) return;
  const size_t in_step = 3 * static_cast<size_t>(width), out_step = 4 * static_cast<size_t>(width);
  // Little CMS keeps its one-pixel cache per call, so one transform can
  // convert bands of rows side by side; each row is one call either way,
  // so the bytes do not depend on the split.
  const int most = rows / kTransformChunkRows;
  const int parts = most < 1 ? 1 : most < rovu::thread_setting() ? most : rovu::thread_setting();
  rovu::run_chunks(parts, rows, kTransformChunkRows, [&](int r0, int r1, int) {
    for (INT r = r0; r < r1; ++r)
      l.run(l.transform, input + r * in_step, output + r * out_step, static_cast<uint32_t>(width));
  });
}

// Transforms kept across pages and loads of this library, in a slot of the
// platform (k72/kept_memory.h). An entry holds its transform, both profiles
// and a reference on the Little CMS library they came from (which keeps that
// library loaded). Its key is the profile path as given (which also names
// the library), the profile file's size and modification time, the intent
// and the flags: a changed profile file is a new key, and the old entry goes.
constexpr char kCacheSlot[] = "k72rovu/transform-cache/1";
constexpr int kCacheEntries = 4;

struct FileStamp {
  long long size = -1;
  long long mtime_ns = -1;
  bool operator==(const FileStamp&) const = default;
};

struct CacheKey {
  char path[4 * MAX_PATH];
  FileStamp profile;
  uint32_t intent, flags;
};

struct CacheEntry {
  bool used = false;
  CacheKey key{};
  Lcms lcms;
  uint64_t last_use = 0;
};

struct TransformCache {
  std::mutex lock;
  uint64_t uses = 0;
  CacheEntry entries[kCacheEntries];
};

TransformCache& cache() {
  void*& slot = k72::kept::slot(kCacheSlot);
  static std::mutex making;
  std::lock_guard hold(making);
  if (!slot) slot = new TransformCache;  // lives as long as the process
  return *static_cast<TransformCache*>(slot);
}

bool stamp_of(const char* host, FileStamp& out) {
  struct stat st;
  if (stat(host, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.size = static_cast<long long>(st.st_size);
  out.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

bool same_key(const CacheKey& a, const CacheKey& b) {
  return strcmp(a.path, b.path) == 0 && a.profile == b.profile && a.intent == b.intent && a.flags == b.flags;
}

void drop(CacheEntry& e) {
  release(e.lcms);
  if (e.lcms.lib) FreeLibrary(static_cast<HMODULE>(e.lcms.lib));
  e = CacheEntry{};
}

CacheEntry* find(TransformCache& c, const CacheKey& key) {
  for (CacheEntry& e : c.entries)
    if (e.used && same_key(e.key, key)) return &e;
  return nullptr;
}

// Keeps l under key: entries of an older file at the same path go first,
// then the least recently used one when all are taken.
void keep(TransformCache& c, const CacheKey& key, Lcms& l) {
  CacheEntry* slot = nullptr;
  for (CacheEntry& e : c.entries) {
    if (e.used && strcmp(e.key.path, key.path) == 0 && !(e.key.profile == key.profile)) drop(e);
    if (!e.used && !slot) slot = &e;
  }
  if (!slot) {
    slot = &c.entries[0];
    for (CacheEntry& e : c.entries)
      if (e.last_use < slot->last_use) slot = &e;
    drop(*slot);
  }
  slot->used = true;
  slot->key = key;
  slot->lcms = l;
  slot->last_use = ++c.uses;
  l = Lcms{};
}

}  // namespace

K72_EXPORT INT WINAPI NCA2_GetProfile(const BYTE* input, BYTE* output, INT width, INT rows,
                                      LPCSTR profile_path, INT intent, INT ribbon) {
  (void)ribbon;
  if (!input || !output || !profile_path) return 0;
  char profile[4 * MAX_PATH], lib_path[4 * MAX_PATH], loader[4 * MAX_PATH];
  rovu::log_str("NCA2_GetProfile:", profile_path);
  lcms_path(profile_path, lib_path, sizeof lib_path);
  if (!rovu::loader_path(lib_path, loader, sizeof loader)) {
    rovu::log_dec("LoadLibraryA:Error:GLE:", ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  uint32_t lcms_in = 0, flags = 0;
  lcms_intent(intent, lcms_in, flags);
  const bool mapped = rovu::host_path(profile_path, profile, sizeof profile);

  // A transform of the same profile file, intent and flags is used again;
  // one that cannot be keyed (no such file) takes the full path and its
  // logging.
  CacheKey key{};
  const bool keyed = mapped && snprintf(key.path, sizeof key.path, "%s", profile_path) < int{sizeof key.path} &&
                     stamp_of(profile, key.profile);
  key.intent = lcms_in;
  key.flags = flags;
  TransformCache& c = cache();
  std::lock_guard hold(c.lock);
  if (keyed) {
    if (CacheEntry* e = find(c, key)) {
      e->last_use = ++c.uses;
      run_transform(e->lcms, input, output, width, rows);
      return 1;
    }
  }

  Lcms l;
  l.lib = LoadLibraryA(loader);
  if (!l.lib) {
    rovu::log_dec("LoadLibraryA:Error:GLE:", static_cast<int>(GetLastError()));
    rovu::log_str("LoadLibraryA:", loader);
    return 0;
  }
  int ok = 0;
  if (!mapped)
    rovu::log_dec("cmsOpenProfileFromFile:GLE:", ERROR_PATH_NOT_FOUND);
  else if (create_transform(l, profile, lcms_in, flags))
    ok = 1;
  if (ok) run_transform(l, input, output, width, rows);
  if (ok) bind_release(l);
  if (ok && keyed && l.del && l.close) {
    keep(c, key, l);
    return 1;
  }
  release(l);
  FreeLibrary(static_cast<HMODULE>(l.lib));
  return ok;
}
