// The table plug-in against Little CMS's own transform: every 8-bit input
// for each profile of the sample package and each intent the library uses,
// the shapes it leaves alone, and its check at creation.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "clut_plugin.h"

namespace fs = std::filesystem;
namespace clut = rovu::clut;

namespace {

// Runs the same pixels through a transform created by clut:: and through one made directly by
// Little CMS, and requires identical output bytes. Both use the Little CMS already loaded in the
// process, since this lookup hands clut::open() its symbols from there. Equal bytes alone prove
// little, because a transform left to Little CMS matches too, so the comparisons also read the
// `fast` flag to learn which path was taken. Transforms are deleted before the plug-in they were
// made in is closed.
void* from_linked_lcms(void*, const char* name) { return dlsym(RTLD_DEFAULT, name); }

// Has to agree with the conditions under which clut::open() gives a plug-in, or tests would skip
// or fail wrongly. Only the first character of K72_SCALAR is looked at, so "1" and "10" both count
// as set here and an empty value does not.
bool plugin_expected() {
  const char* scalar = getenv("K72_SCALAR");
  return __builtin_cpu_supports("sse4.1") && !(scalar && *scalar == '1');
}

std::vector<std::string> package_profiles() {
  std::vector<std::string> out;
  // With an error code a missing directory gives an empty list instead of an exception, and the
  // caller's size assertion then reports it.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(K72_COLOURPACK_DIR, ec))
    if (e.path().extension() == ".icc") out.push_back(e.path().string());
  // Directory order is unspecified; sorting keeps the order of the cases stable.
  std::sort(out.begin(), out.end());
  return out;
}

// The intents and flags the image-processing library asks for.
struct Intent {
  uint32_t intent, flags;
};
constexpr Intent kIntents[] = {
    {INTENT_PERCEPTUAL, 0}, {INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION}, {INTENT_SATURATION, 0}};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K72_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(K72_TEST_SANITIZED)
// Steps of 5 still reach both ends, since 255 = 51 * 5, and give 52 red levels.
constexpr int kRedStep = 5;  // every 5th red level under the sanitizers (all of them take 15 s of CPU)
#else
constexpr int kRedStep = 1;
#endif

// Every blue-green-red input (red levels by kRedStep) through both
// transforms, in calls of an odd length; "" when all agree.
std::string compare_all(const std::string& profile, Intent in) {
  cmsHPROFILE out_p = cmsOpenProfileFromFile(profile.c_str(), "r"), srgb = cmsCreate_sRGBProfile();
  if (!out_p || !srgb) return "cannot open " + profile;
  clut::Plugin* plugin = clut::open(from_linked_lcms, nullptr);
  bool fast = false;
  void* mine = plugin ? clut::create_transform(plugin, srgb, TYPE_BGR_8, out_p, TYPE_CMYK_8, in.intent, in.flags, &fast)
                      : nullptr;
  cmsHTRANSFORM stock = cmsCreateTransform(srgb, TYPE_BGR_8, out_p, TYPE_CMYK_8, in.intent, in.flags);
  std::string error;
  if (!mine || !stock) error = "no transform";
  else if (!fast) error = "the plug-in did not take the transform";
  // 65536 = 15 * 4099 + 4051, so a block takes 16 calls, the last one shorter, and an odd length
  // leaves a remainder for any even-sized group of pixels.
  constexpr int kBlock = 65536, kCall = 4099;
  std::vector<uint8_t> bgr(3 * kBlock), want(4 * kBlock), got(4 * kBlock);
  for (int r = 0; r < 256 && error.empty(); r += kRedStep) {
    for (int i = 0; i < kBlock; ++i) {
      // The low byte of i is blue and the high byte green: i = 0x1234 gives b 0x34, g 0x12.
      bgr[3 * i] = static_cast<uint8_t>(i);
      bgr[3 * i + 1] = static_cast<uint8_t>(i >> 8);
      bgr[3 * i + 2] = static_cast<uint8_t>(r);
    }
    for (int at = 0; at < kBlock; at += kCall) {
      const int n = std::min(kCall, kBlock - at);
      cmsDoTransform(stock, &bgr[3 * at], &want[4 * at], n);
      cmsDoTransform(mine, &bgr[3 * at], &got[4 * at], n);
    }
    if (want != got)
      for (int i = 0; i < kBlock; ++i)
        if (std::memcmp(&want[4 * i], &got[4 * i], 4) != 0) {
          error = "first difference at r " + std::to_string(r) + " g " + std::to_string(i >> 8) + " b " +
                  std::to_string(i & 255);
          break;
        }
  }
  if (mine) cmsDeleteTransform(mine);
  if (stock) cmsDeleteTransform(stock);
  clut::close(plugin);
  cmsCloseProfile(srgb);
  cmsCloseProfile(out_p);
  return error;
}

TEST(ClutPlugin, EveryInputMatchesLittleCmsForEachProfileAndIntent) {
  if (!plugin_expected()) GTEST_SKIP() << "no SSE4.1 or K72_SCALAR=1: Little CMS's own path";
  const auto profiles = package_profiles();
  ASSERT_GE(profiles.size(), 2u) << K72_COLOURPACK_DIR;
  struct Case {
    std::string profile;
    Intent intent;
    std::string error;
  };
  // Filled completely before any thread starts, because the threads hold references into it and
  // growth would move the elements.
  std::vector<Case> cases;
  // The counter is not tied to one plug-in, so the test compares it with its starting value
  // instead of 0.
  const int refused = clut::refused_by_check();
  for (const auto& p : profiles)
    for (Intent i : kIntents) cases.push_back({p, i, ""});
  std::vector<std::thread> threads;
  // Each thread writes only its own case's error, which is read after the joins.
  for (Case& c : cases) threads.emplace_back([&c] { c.error = compare_all(c.profile, c.intent); });
  for (auto& t : threads) t.join();
  for (const Case& c : cases)
    EXPECT_EQ(c.error, "") << fs::path(c.profile).filename() << " intent " << c.intent.intent;
  EXPECT_EQ(clut::refused_by_check(), refused);
}

// Random pixels through a transform made in `plugin` (or Little CMS's own
// context) and through Little CMS in `stock_context`.
struct Outcome {
  // All false at first, so a transform that could not be made never reads as a match.
  bool made = false, fast = false, same = false;
};
Outcome convert_both(clut::Plugin* plugin, cmsContext stock_context, uint32_t in_format, uint32_t out_format,
                     uint32_t flags) {
  cmsHPROFILE out_p = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  Outcome o;
  void* mine = clut::create_transform(plugin, srgb, in_format, out_p, out_format, INTENT_PERCEPTUAL, flags, &o.fast);
  cmsHTRANSFORM stock =
      cmsCreateTransformTHR(stock_context, srgb, in_format, out_p, out_format, INTENT_PERCEPTUAL, flags);
  o.made = mine && stock;
  if (o.made) {
    constexpr int kPixels = 20000;
    // Sized for 16-bit samples so that one set of buffers serves every format. With 8-bit output
    // only the first 80000 of 160000 bytes are written; the rest stays 0 in both, so whole buffers
    // can be compared.
    std::vector<uint8_t> in(kPixels * 3 * 2), a(kPixels * 4 * 2, 0), b(kPixels * 4 * 2, 0);
    std::mt19937 rng(3);
    for (auto& v : in) v = static_cast<uint8_t>(rng());
    cmsDoTransform(stock, in.data(), a.data(), kPixels);
    cmsDoTransform(mine, in.data(), b.data(), kPixels);
    o.same = a == b;
  }
  if (mine) cmsDeleteTransform(mine);
  if (stock) cmsDeleteTransform(stock);
  cmsCloseProfile(srgb);
  if (out_p) cmsCloseProfile(out_p);
  return o;
}

TEST(ClutPlugin, OtherShapesAndFormatsStayWithLittleCms) {
  if (!plugin_expected()) GTEST_SKIP() << "no SSE4.1 or K72_SCALAR=1";
  clut::Plugin* plugin = clut::open(from_linked_lcms, nullptr);
  ASSERT_NE(plugin, nullptr);
  const struct {
    const char* what;
    uint32_t in, out, flags;
    bool fast;
  } cases[] = {
      {"the page's formats", TYPE_BGR_8, TYPE_CMYK_8, 0, true},
      {"RGB byte order", TYPE_RGB_8, TYPE_CMYK_8, 0, true},
      {"without the pixel cache", TYPE_BGR_8, TYPE_CMYK_8, cmsFLAGS_NOCACHE, true},
      {"curves kept before the table", TYPE_BGR_8, TYPE_CMYK_8, cmsFLAGS_CLUT_PRE_LINEARIZATION, false},
      {"not optimised", TYPE_BGR_8, TYPE_CMYK_8, cmsFLAGS_NOOPTIMIZE, false},
      {"16-bit input", TYPE_BGR_16, TYPE_CMYK_8, 0, false},
      {"16-bit output", TYPE_BGR_8, TYPE_CMYK_16, 0, false},
  };
  for (const auto& c : cases) {
    const Outcome o = convert_both(plugin, nullptr, c.in, c.out, c.flags);
    ASSERT_TRUE(o.made) << c.what;
    EXPECT_EQ(o.fast, c.fast) << c.what;
    EXPECT_TRUE(o.same) << c.what;
  }
  clut::close(plugin);
}

TEST(ClutPlugin, ScalarSettingKeepsLittleCmsPath) {
  const char* before = getenv("K72_SCALAR");
  // Copied because setenv may invalidate the string getenv returned.
  const std::string saved = before ? before : "";
  setenv("K72_SCALAR", "1", 1);
  clut::Plugin* plugin = clut::open(from_linked_lcms, nullptr);
  EXPECT_EQ(plugin, nullptr);
  clut::close(plugin);
  // Later tests in this process read the variable too, so an unset one must become unset again,
  // not empty.
  if (before) setenv("K72_SCALAR", saved.c_str(), 1);
  else unsetenv("K72_SCALAR");
}

// An interpolation plug-in that makes Little CMS's own table evaluation
// differ from the tetrahedral one: the plug-in's check must notice and
// leave the transform to Little CMS.
void nearest_node(const cmsUInt16Number in[], cmsUInt16Number out[], const cmsInterpParams* p) {
  const auto* t = static_cast<const cmsUInt16Number*>(p->Table);
  uint32_t at = 0;
  // Rounds each input to its closest grid node, with the first input taking the largest stride.
  // With Domain 32, 1023 goes to node 0, 1024 to node 1 and 65535 to node 32, the last.
  for (int i = 0; i < 3; ++i) at += p->opta[2 - i] * ((in[i] * p->Domain[i] + 0x8000) >> 16);
  for (uint32_t k = 0; k < p->nOutputs; ++k) out[k] = t[at + k];
}
cmsInterpFunction nearest_factory(cmsUInt32Number ins, cmsUInt32Number outs, cmsUInt32Number flags) {
  cmsInterpFunction f{};
  // Where Lerp16 stays null Little CMS falls back to its built-in routine, so only 16-bit tables
  // of 3 inputs and 4 outputs change.
  if (ins == 3 && outs == 4 && !(flags & CMS_LERP_FLAGS_FLOAT)) f.Lerp16 = nearest_node;
  return f;
}
cmsPluginInterpolation nearest_plugin = {{cmsPluginMagicNumber, 2080, cmsPluginInterpolationSig, nullptr},
                                         nearest_factory};

TEST(ClutPlugin, DifferenceFoundAtCreationLeavesLittleCmsPath) {
  if (!plugin_expected()) GTEST_SKIP() << "no SSE4.1 or K72_SCALAR=1";
  clut::Plugin* plugin = clut::open(from_linked_lcms, nullptr);
  ASSERT_NE(plugin, nullptr);
  // Registered before the transform is created, because Little CMS picks the interpolation routine
  // while building it. Using the plug-in's own context leaves the global one unchanged.
  ASSERT_TRUE(cmsPluginTHR(static_cast<cmsContext>(clut::context(plugin)), &nearest_plugin));
  // The comparison side needs the same nearest-node routine; against ordinary interpolation the
  // output would differ even when the transform is correctly left to Little CMS.
  cmsContext stock = cmsCreateContext(&nearest_plugin, nullptr);
  const int refused = clut::refused_by_check();
  const Outcome o = convert_both(plugin, stock, TYPE_BGR_8, TYPE_CMYK_8, 0);
  EXPECT_TRUE(o.made);
  EXPECT_FALSE(o.fast);
  EXPECT_TRUE(o.same);
  // One transform was created, so exactly one refusal is added; this tells a failed check from a
  // shape the plug-in never considered.
  EXPECT_EQ(clut::refused_by_check(), refused + 1);
  cmsDeleteContext(stock);
  clut::close(plugin);
}

}  // namespace
