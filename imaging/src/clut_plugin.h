// A Little CMS transform plug-in, in a private context, for the page's
// 8-bit RGB -> 8-bit CMYK conversion: when Little CMS optimises the
// transform into one 3-in, 4-out 16-bit table, the plug-in evaluates that
// table with Little CMS's own integer arithmetic (tetrahedral
// interpolation, the same roundings) in SSE4.1, one pixel per register.
// Any other shape, a processor without SSE4.1, K72_SCALAR=1 or a sample
// that differs from Little CMS at creation leaves the transform to Little
// CMS. Little CMS is bound by name at run time, never linked.
#pragma once

#include <cstdint>

namespace rovu::clut {

// Finds an entry point of the loaded Little CMS (nullptr when missing).
using Resolve = void* (*)(void* library, const char* name);

struct Plugin;

// The plug-in's context on the library `library`, or nullptr when the
// plug-in is not used here (K72_SCALAR=1, no SSE4.1, a Little CMS before
// 2.8 or without one of the entry points): the caller then uses Little
// CMS's own context.
Plugin* open(Resolve resolve, void* library);
// Deletes the context; every transform made in it must be deleted first.
void close(Plugin* plugin);

// The plug-in's Little CMS context (cmsContext).
void* context(Plugin* plugin);

// cmsCreateTransform in the plug-in's context. `fast` (when given) tells
// whether the plug-in took it; nullptr when Little CMS could not make it.
void* create_transform(Plugin* plugin, void* in_profile, uint32_t in_format, void* out_profile,
                       uint32_t out_format, uint32_t intent, uint32_t flags, bool* fast = nullptr);

// How many transforms of the table shape the check at creation refused
// (a difference from Little CMS), since the process started.
int refused_by_check();

}  // namespace rovu::clut
