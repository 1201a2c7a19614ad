// Conversion of the page raster from sRGB to the printer's CMYK through an
// ICC profile, with Little CMS loaded from the profile's own folder.
#include "clut_plugin.h"
#include "host_path.h"
#include "parallel.h"
#include "rovu_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void release(Lcms& l) {
  if (l.transform) {
    if (auto del = reinterpret_cast<DeleteTransformFn>(bind(l, "cmsDeleteTransform"))) del(l.transform);
  }
  if (l.out_profile || l.in_profile) {
    if (auto close = reinterpret_cast<CloseProfileFn>(bind(l, "cmsCloseProfile"))) {
      if (l.out_profile) close(l.out_profile);
      if (l.in_profile) close(l.in_profile);
    }
  }
  rovu::clut::close(l.plugin);
  l.transform = l.out_profile = l.in_profile = nullptr;
  l.plugin = nullptr;
}

int convert(Lcms& l, const BYTE* input, BYTE* output, INT width, INT rows, const char* profile,
            INT intent) {
  auto open = reinterpret_cast<OpenProfileFromFileFn>(bind(l, "cmsOpenProfileFromFile"));
  if (!open) return 0;
  errno = 0;
  l.out_profile = open(profile, "r");
  if (!l.out_profile) {
    rovu::log_dec("cmsOpenProfileFromFile:GLE:", errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_BAD_FORMAT);
    return 0;
  }
  auto srgb = reinterpret_cast<CreateSRGBProfileFn>(bind(l, "cmsCreate_sRGBProfile"));
  if (!srgb) return 0;
  l.in_profile = srgb();
  if (!l.in_profile) {
    rovu::log_dec("cmsCreate_sRGBProfile:GLE:", ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  uint32_t lcms_intent = 0, flags = 0;
  if (intent == 1) {
    lcms_intent = 1;
    flags = kBlackPointCompensation;
  } else if (intent == 2) {
    lcms_intent = 2;
  }
  auto create = reinterpret_cast<CreateTransformFn>(bind(l, "cmsCreateTransform"));
  if (!create) return 0;
  l.plugin = rovu::clut::open(find_quietly, l.lib);
  if (l.plugin)
    l.transform = rovu::clut::create_transform(l.plugin, l.in_profile, kTypeBgr8, l.out_profile, kTypeCmyk8,
                                               lcms_intent, flags);
  if (!l.transform) l.transform = create(l.in_profile, kTypeBgr8, l.out_profile, kTypeCmyk8, lcms_intent, flags);
  if (!l.transform) {
    rovu::log_dec("cmsCreateTransform:GLE:", ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto run = reinterpret_cast<DoTransformFn>(bind(l, "cmsDoTransform"));
  if (!run) return 0;
  if (width > 0 && rows > 0) {
    const size_t in_step = 3 * static_cast<size_t>(width), out_step = 4 * static_cast<size_t>(width);
    // Little CMS keeps its one-pixel cache per call, so one transform can
    // convert bands of rows side by side; each row is one call either way,
    // so the bytes do not depend on the split.
    const int most = rows / 32;
    const int parts = most < 1 ? 1 : most < rovu::thread_setting() ? most : rovu::thread_setting();
    rovu::run_parts(parts, [&](int part, int n) {
      int r0, r1;
      rovu::band(rows, part, n, 1, r0, r1);
      for (INT r = r0; r < r1; ++r)
        run(l.transform, input + r * in_step, output + r * out_step, static_cast<uint32_t>(width));
    });
  }
  return 1;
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
  Lcms l;
  l.lib = LoadLibraryA(loader);
  if (!l.lib) {
    rovu::log_dec("LoadLibraryA:Error:GLE:", static_cast<int>(GetLastError()));
    rovu::log_str("LoadLibraryA:", loader);
    return 0;
  }
  int ok = 0;
  if (rovu::host_path(profile_path, profile, sizeof profile))
    ok = convert(l, input, output, width, rows, profile, intent);
  else
    rovu::log_dec("cmsOpenProfileFromFile:GLE:", ERROR_PATH_NOT_FOUND);
  release(l);
  FreeLibrary(static_cast<HMODULE>(l.lib));
  return ok;
}
