// The table-evaluating transform plug-in (clut_plugin.h).
//
// Little CMS evaluates the optimised table per pixel as: the 8-bit input
// widened to 16 bits (v * 257), each axis mapped to a node and a 16-bit
// fraction, the tetrahedron chosen by the order of the fractions, the sum
// of the node differences times the fractions rounded as
//   c0 + ((s + 0x8001 + ((s + 0x8001) >> 16)) >> 16)
// in wrapping 32-bit integers, the result kept to 16 bits, then narrowed to
// 8 bits as (v * 65281 + 2^23) >> 24. The code below does the same
// operations on four output channels at once.
#include "clut_plugin.h"
#include "simd_choice.h"

#include <lcms2_plugin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define K72_HAVE_SSE41 1
#include <immintrin.h>
#define K72_SSE41 __attribute__((target("sse4.1")))
#else
#define K72_HAVE_SSE41 0
#endif

namespace rovu::clut {
namespace {

// The Little CMS entry points the plug-in uses, bound by name.
struct Api {
  cmsContext (*CreateContext)(void*, void*);
  void (*DeleteContext)(cmsContext);
  int (*GetEncodedCMMversion)(void);
  cmsHTRANSFORM (*CreateTransformTHR)(cmsContext, cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number,
                                      cmsUInt32Number, cmsUInt32Number);
  cmsContext (*GetPipelineContextID)(const cmsPipeline*);
  cmsPipeline* (*PipelineDup)(const cmsPipeline*);
  void (*PipelineFree)(cmsPipeline*);
  cmsUInt32Number (*PipelineStageCount)(const cmsPipeline*);
  cmsStage* (*PipelineGetPtrToFirstStage)(const cmsPipeline*);
  void (*PipelineEval16)(const cmsUInt16Number*, cmsUInt16Number*, const cmsPipeline*);
  cmsStageSignature (*StageType)(const cmsStage*);
  void* (*StageData)(const cmsStage*);
  cmsUInt32Number (*StageInputChannels)(const cmsStage*);
  cmsUInt32Number (*StageOutputChannels)(const cmsStage*);
  // Not in the public headers, but exported: the optimisation Little CMS
  // applies to every transform's pipeline.
  cmsBool (*OptimizePipeline)(cmsContext, cmsPipeline**, cmsUInt32Number, cmsUInt32Number*, cmsUInt32Number*,
                              cmsUInt32Number*);
  void* (*GetTransformUserData)(struct _cmstransform_struct*);
};

template <typename F>
bool bind(Resolve resolve, void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(resolve(library, name));
  return f != nullptr;
}

bool bind_all(Resolve resolve, void* lib, Api& a) {
  return bind(resolve, lib, "cmsCreateContext", a.CreateContext) &&
         bind(resolve, lib, "cmsDeleteContext", a.DeleteContext) &&
         bind(resolve, lib, "cmsGetEncodedCMMversion", a.GetEncodedCMMversion) &&
         bind(resolve, lib, "cmsCreateTransformTHR", a.CreateTransformTHR) &&
         bind(resolve, lib, "cmsGetPipelineContextID", a.GetPipelineContextID) &&
         bind(resolve, lib, "cmsPipelineDup", a.PipelineDup) && bind(resolve, lib, "cmsPipelineFree", a.PipelineFree) &&
         bind(resolve, lib, "cmsPipelineStageCount", a.PipelineStageCount) &&
         bind(resolve, lib, "cmsPipelineGetPtrToFirstStage", a.PipelineGetPtrToFirstStage) &&
         bind(resolve, lib, "cmsPipelineEval16", a.PipelineEval16) && bind(resolve, lib, "cmsStageType", a.StageType) &&
         bind(resolve, lib, "cmsStageData", a.StageData) &&
         bind(resolve, lib, "cmsStageInputChannels", a.StageInputChannels) &&
         bind(resolve, lib, "cmsStageOutputChannels", a.StageOutputChannels) &&
         bind(resolve, lib, "_cmsOptimizePipeline", a.OptimizePipeline) &&
         bind(resolve, lib, "_cmsGetTransformUserData", a.GetTransformUserData);
}

// Transform plug-ins with this factory form came with Little CMS 2.8.
constexpr int kPluginVersion = 2080;
constexpr int kOutputs = 4;
constexpr int kBytesPerNode = kOutputs * 2;

// One input byte position's node offset (bytes of the table), and its
// fraction (high half) with the step to the next node (low half), per byte
// value: the largest of three such keys has the largest fraction.
struct Axis {
  uint32_t base[256];
  uint64_t key[256];
};
constexpr uint64_t key_of(uint32_t frac, uint32_t step) { return uint64_t(frac) << 32 | step; }
constexpr uint32_t frac_of(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
constexpr uint32_t step_of(uint64_t key) { return static_cast<uint32_t>(key); }

struct Clut {
  Axis axis[3];
  std::vector<uint16_t> table;  // the nodes, four outputs each
};

// Builds the tables from Little CMS's interpolation parameters; false when
// the table is not one the kernel can read within bounds.
bool build(const cmsInterpParams& p, const uint16_t* nodes, bool swap, Clut& c) {
  size_t count = kOutputs;
  for (int i = 0; i < 3; ++i) {
    if (p.nSamples[i] < 2 || p.nSamples[i] > 255 || p.Domain[i] != p.nSamples[i] - 1) return false;
    count *= p.nSamples[i];
  }
  if (p.opta[0] != kOutputs || p.opta[1] != p.opta[0] * p.nSamples[2] || p.opta[2] != p.opta[1] * p.nSamples[1])
    return false;
  c.table.assign(nodes, nodes + count);
  const uint32_t last = static_cast<uint32_t>((count - kOutputs) * 2);
  for (int pos = 0; pos < 3; ++pos) {
    const int input = swap ? 2 - pos : pos;  // Little CMS's input channel at this byte
    const uint32_t opta = p.opta[2 - input], domain = p.Domain[input];
    Axis& a = c.axis[pos];
    for (uint32_t v = 0; v < 256; ++v) {
      const int in = static_cast<int>(v * 257);
      const int scaled = in * static_cast<int>(domain);
      const int fixed = scaled + (scaled + 0x7fff) / 0xffff;
      a.base[v] = opta * static_cast<uint32_t>(fixed >> 16) * 2;
      a.key[v] = key_of(static_cast<uint32_t>(fixed & 0xffff), in == 0xffff ? 0 : opta * 2);
    }
  }
  // The farthest node any pixel reaches must lie in the table.
  uint32_t far = 0;
  for (const Axis& a : c.axis) {
    uint32_t most = 0;
    for (int v = 0; v < 256; ++v) most = std::max(most, a.base[v] + step_of(a.key[v]));
    far += most;
  }
  return far <= last;
}

#if K72_HAVE_SSE41
inline K72_SSE41 __m128i node(const char* t) {
  return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)));
}

// The four 16-bit outputs of one pixel (in the low halves of 32-bit lanes).
inline K72_SSE41 __m128i interpolate(const Clut& c, const char* table, const uint8_t* px) {
  const Axis &x = c.axis[0], &y = c.axis[1], &z = c.axis[2];
  const uint32_t b0 = px[0], b1 = px[1], b2 = px[2];
  const uint64_t k0 = x.key[b0], k1 = y.key[b1], k2 = z.key[b2];
  // The path through the cube goes along the axis of the largest fraction
  // first and of the smallest last. Between equal fractions the choice does
  // not matter: the node it picks gets a weight of zero.
  const uint64_t hi01 = k0 >= k1 ? k0 : k1, lo01 = k0 >= k1 ? k1 : k0;
  const uint64_t hi = hi01 >= k2 ? hi01 : k2, lo = lo01 <= k2 ? lo01 : k2, sum = k0 + k1 + k2;
  const uint32_t f_hi = frac_of(hi), f_lo = frac_of(lo), f_mid = frac_of(sum) - f_hi - f_lo, all = step_of(sum);
  const char* t = table + x.base[b0] + y.base[b1] + z.base[b2];
  const __m128i c0 = node(t), c1 = node(t + step_of(hi)), c2 = node(t + all - step_of(lo)), c3 = node(t + all);
  const __m128i rest = _mm_add_epi32(
      _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(c1, c0), _mm_set1_epi32(static_cast<int>(f_hi))),
                    _mm_mullo_epi32(_mm_sub_epi32(c2, c1), _mm_set1_epi32(static_cast<int>(f_mid)))),
      _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(c3, c2), _mm_set1_epi32(static_cast<int>(f_lo))),
                    _mm_set1_epi32(0x8001)));
  return _mm_add_epi32(c0, _mm_srai_epi32(_mm_add_epi32(rest, _mm_srai_epi32(rest, 16)), 16));
}

// Two pixels' 16-bit outputs (kept to 16 bits) narrowed to 8 bits:
// (v * 65281 + 2^23) >> 24 is ((v * 65281) >> 16) + 128) >> 8.
inline K72_SSE41 __m128i narrow(__m128i a, __m128i b) {
  const __m128i low = _mm_set1_epi32(0xffff);
  const __m128i w = _mm_packus_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low));
  const __m128i q = _mm_srli_epi16(
      _mm_add_epi16(_mm_mulhi_epu16(w, _mm_set1_epi16(static_cast<short>(65281))), _mm_set1_epi16(128)), 8);
  return _mm_packus_epi16(q, q);
}

K72_SSE41 void convert_row(const Clut& c, const uint8_t* in, uint8_t* out, uint32_t n) {
  const char* table = reinterpret_cast<const char*>(c.table.data());
  for (const uint8_t* end = in + 3 * size_t(n & ~1u); in != end; in += 6, out += 8)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), narrow(interpolate(c, table, in), interpolate(c, table, in + 3)));
  if (n & 1) {
    const __m128i a = interpolate(c, table, in);
    const int v = _mm_cvtsi128_si32(narrow(a, a));
    std::memcpy(out, &v, 4);
  }
}

// The sixteen-bit outputs of one pixel, as Little CMS's table gives them.
K72_SSE41 void interpolate16(const Clut& c, const uint8_t* px, uint16_t out[kOutputs]) {
  const __m128i v = interpolate(c, reinterpret_cast<const char*>(c.table.data()), px);
  out[0] = static_cast<uint16_t>(_mm_extract_epi32(v, 0));
  out[1] = static_cast<uint16_t>(_mm_extract_epi32(v, 1));
  out[2] = static_cast<uint16_t>(_mm_extract_epi32(v, 2));
  out[3] = static_cast<uint16_t>(_mm_extract_epi32(v, 3));
}
#endif

// The library the live plug-in contexts are on: the worker reaches its
// table through that library's _cmsGetTransformUserData.
std::mutex live_mutex;
int live_contexts = 0;
std::atomic<void* (*)(struct _cmstransform_struct*)> user_data_of{nullptr};
std::atomic<int> refusals{0};

void worker(struct _cmstransform_struct* t, const void* in, void* out, cmsUInt32Number pixels, cmsUInt32Number lines,
            const cmsStride* stride) {
#if K72_HAVE_SSE41
  const Clut& c = *static_cast<const Clut*>(user_data_of.load(std::memory_order_relaxed)(t));
  for (cmsUInt32Number i = 0; i < lines; ++i)
    convert_row(c, static_cast<const uint8_t*>(in) + size_t(i) * stride->BytesPerLineIn,
                static_cast<uint8_t*>(out) + size_t(i) * stride->BytesPerLineOut, pixels);
#else
  (void)t, (void)in, (void)out, (void)pixels, (void)lines, (void)stride;
#endif
}

void free_clut(cmsContext, void* data) { delete static_cast<Clut*>(data); }

// Samples checked against Little CMS at creation: a lattice through the
// cube with both ends of every axis, and pseudo-random pixels.
bool agrees_with_lcms(const Api& api, const cmsPipeline* lut, const Clut& c, bool swap) {
#if K72_HAVE_SSE41
  std::vector<uint8_t> levels;
  for (int v = 0; v < 256; v += 11) levels.push_back(static_cast<uint8_t>(v));
  for (int v : {1, 127, 128, 254, 255}) levels.push_back(static_cast<uint8_t>(v));
  auto same = [&](const uint8_t px[3]) {
    uint16_t in[3], want[cmsMAXCHANNELS] = {}, got[kOutputs];
    for (int pos = 0; pos < 3; ++pos) in[swap ? 2 - pos : pos] = static_cast<uint16_t>(px[pos] * 257);
    api.PipelineEval16(in, want, lut);
    interpolate16(c, px, got);
    return std::memcmp(want, got, sizeof got) == 0;
  };
  for (uint8_t a : levels)
    for (uint8_t b : levels)
      for (uint8_t d : levels) {
        const uint8_t px[3] = {a, b, d};
        if (!same(px)) return false;
      }
  uint32_t h = 0x9e3779b9u;
  for (int i = 0; i < 8192; ++i) {
    h ^= h << 13, h ^= h >> 17, h ^= h << 5;
    const uint8_t px[3] = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
    if (!same(px)) return false;
  }
  return true;
#else
  (void)api, (void)lut, (void)c, (void)swap;
  return false;
#endif
}

// The transform being created on this thread, for the factory (which Little
// CMS calls without the context's data or the intent).
struct Creating {
  const Api* api;
  cmsUInt32Number intent;
  bool taken;
};
thread_local Creating* creating = nullptr;

constexpr cmsUInt32Number kDeclinedFlags =
    cmsFLAGS_NULLTRANSFORM | cmsFLAGS_GAMUTCHECK | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_SOFTPROOFING | cmsFLAGS_COPY_ALPHA;

cmsBool factory(_cmsTransform2Fn* xform, void** user_data, _cmsFreeUserDataFn* free_user_data, cmsPipeline** lut,
                cmsUInt32Number* in_format, cmsUInt32Number* out_format, cmsUInt32Number* flags) {
  Creating* now = creating;
  if (!now || !lut || !*lut) return FALSE;
  const bool swap = *in_format == TYPE_BGR_8;
  if ((*in_format != TYPE_RGB_8 && !swap) || *out_format != TYPE_CMYK_8 || (*flags & kDeclinedFlags)) return FALSE;
  const Api& api = *now->api;
  // Little CMS's own optimisation, on a copy: declined, the transform goes
  // on with the pipeline as it came.
  cmsPipeline* optimised = api.PipelineDup(*lut);
  if (!optimised) return FALSE;
  cmsUInt32Number in = *in_format, out = *out_format, opt_flags = *flags;
  std::unique_ptr<Clut> clut;
  if (api.OptimizePipeline(api.GetPipelineContextID(*lut), &optimised, now->intent, &in, &out, &opt_flags) &&
      in == *in_format && out == *out_format && api.PipelineStageCount(optimised) == 1) {
    const cmsStage* stage = api.PipelineGetPtrToFirstStage(optimised);
    if (api.StageType(stage) == cmsSigCLutElemType && api.StageInputChannels(stage) == 3 &&
        api.StageOutputChannels(stage) == kOutputs) {
      const auto* data = static_cast<const _cmsStageCLutData*>(api.StageData(stage));
      if (data && !data->HasFloatValues && data->Tab.T && data->Params && data->Params->nInputs == 3 &&
          data->Params->nOutputs == kOutputs && data->Params->Table == data->Tab.T) {
        clut = std::make_unique<Clut>();
        if (!build(*data->Params, data->Tab.T, swap, *clut)) clut.reset();
        if (clut && !agrees_with_lcms(api, optimised, *clut, swap)) {
          ++refusals;
          clut.reset();
        }
      }
    }
  }
  if (!clut) {
    api.PipelineFree(optimised);
    return FALSE;
  }
  api.PipelineFree(*lut);
  *lut = optimised;
  *flags = opt_flags;
  *xform = worker;
  *user_data = clut.release();
  *free_user_data = free_clut;
  now->taken = true;
  return TRUE;
}

const cmsPluginTransform plugin_block = {
    {cmsPluginMagicNumber, kPluginVersion, cmsPluginTransformSig, nullptr}, {.xform = factory}};

bool wanted() {
#if K72_HAVE_SSE41
  return !scalar_forced() && __builtin_cpu_supports("sse4.1");
#else
  return false;
#endif
}

}  // namespace

struct Plugin {
  Api api;
  cmsContext context = nullptr;
};

Plugin* open(Resolve resolve, void* library) {
  if (!wanted()) return nullptr;
  auto p = std::make_unique<Plugin>();
  if (!bind_all(resolve, library, p->api) || p->api.GetEncodedCMMversion() < kPluginVersion) return nullptr;
  std::lock_guard<std::mutex> lock(live_mutex);
  // Two different Little CMS libraries at once: the second keeps its own path.
  if (live_contexts > 0 && user_data_of.load() != p->api.GetTransformUserData) return nullptr;
  p->context = p->api.CreateContext(const_cast<cmsPluginTransform*>(&plugin_block), nullptr);
  if (!p->context) return nullptr;
  user_data_of.store(p->api.GetTransformUserData);
  ++live_contexts;
  return p.release();
}

void close(Plugin* plugin) {
  if (!plugin) return;
  plugin->api.DeleteContext(plugin->context);
  {
    std::lock_guard<std::mutex> lock(live_mutex);
    --live_contexts;
  }
  delete plugin;
}

void* create_transform(Plugin* plugin, void* in_profile, uint32_t in_format, void* out_profile, uint32_t out_format,
                       uint32_t intent, uint32_t flags, bool* fast) {
  Creating now{&plugin->api, intent, false};
  creating = &now;
  void* t = plugin->api.CreateTransformTHR(plugin->context, in_profile, in_format, out_profile, out_format, intent,
                                           flags);
  creating = nullptr;
  if (fast) *fast = t && now.taken;
  return t;
}

void* context(Plugin* plugin) { return plugin->context; }

int refused_by_check() { return refusals.load(); }

}  // namespace rovu::clut
