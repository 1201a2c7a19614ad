// Figures of the image-processing library on one 2040 × 2048 page, beside
// Little CMS doing the same conversion directly and through its tificc.
//   k72-imaging-bench [--package DIR] [--smoke] [google-benchmark flags]
//   k72-imaging-bench [--package DIR] --once getprofile|lcms|stage1|method1|method2
//   k72-imaging-bench [--package DIR] --write-tiff FILE   (the page as RGB TIFF)
// --smoke runs every figure once (for CI). --once runs one operation once with
// callgrind's collection switched on around it only, for instruction counts
// (valgrind --tool=callgrind --collect-atstart=no); the library takes its
// thread count from K72_IMAGING_THREADS as usual.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lcms2.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "clut_plugin.h"
#include "rovu_binding.h"
#include "test_page.h"
#include "tificc_run.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int W = page_width, H = page_rows;
// Threads per stage for the all-planes figures.
constexpr int thread_counts[] = {1, 4, 8};
constexpr std::size_t plane_size = std::size_t(W) * H;
constexpr const char* kBareName = "cmsDoTransform alone (1 thread)";
constexpr const char* kPluginName = "table plug-in cmsDoTransform (1 thread)";
constexpr double kConversionMs = 35, kConversionRatio = 0.33;

struct Fixture {
  fs::path package, work;
  std::string profile;  // host path of the CMYK profile
  std::vector<std::uint8_t> bgr, cmyk;
  std::array<std::vector<std::uint8_t>, 4> planes;  // yellow, magenta, cyan, black
  std::string rovu_file[3];                         // stage 1 only, method 1, method 2
  Rovu rovu;
};
Fixture fx;

std::vector<std::uint8_t> slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The library splits the profile path at backslashes, as the driver's
// paths have them, and turns them into slashes for the host.
std::string library_path(const std::string& host) {
  std::string p = host;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

bool to_cmyk_with_lcms(std::vector<std::uint8_t>& out) {
  cmsHPROFILE o = cmsOpenProfileFromFile(fx.profile.c_str(), "r");
  cmsHPROFILE i = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = o && i ? cmsCreateTransform(i, TYPE_BGR_8, o, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (t) {
    for (int y = 0; y < H; ++y)
      cmsDoTransform(t, &fx.bgr[std::size_t(y) * W * 3], &out[std::size_t(y) * W * 4], W);
    cmsDeleteTransform(t);
  }
  if (i) cmsCloseProfile(i);
  if (o) cmsCloseProfile(o);
  return t != nullptr;
}

void* from_linked_lcms(void*, const char* name) { return dlsym(RTLD_DEFAULT, name); }

// The page's conversion alone, one thread, one call per row: Little CMS's
// own transform, or (plugin) the one the image-processing library makes
// with its table plug-in. The transform is made outside the timing.
void BM_Conversion(benchmark::State& state, bool plugin) {
  cmsHPROFILE o = cmsOpenProfileFromFile(fx.profile.c_str(), "r");
  cmsHPROFILE i = cmsCreate_sRGBProfile();
  rovu::clut::Plugin* p = plugin ? rovu::clut::open(from_linked_lcms, nullptr) : nullptr;
  bool fast = false;
  void* t = nullptr;
  if (o && i && plugin && p)
    t = rovu::clut::create_transform(p, i, TYPE_BGR_8, o, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0, &fast);
  else if (o && i && !plugin)
    t = cmsCreateTransform(i, TYPE_BGR_8, o, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  std::vector<std::uint8_t> out(plane_size * 4);
  if (!t || (plugin && !fast)) {
    state.SkipWithError(plugin ? "the table plug-in is not used here" : "Little CMS transform failed");
  } else {
    for (auto _ : state) {
      for (int y = 0; y < H; ++y) cmsDoTransform(t, &fx.bgr[std::size_t(y) * W * 3], &out[std::size_t(y) * W * 4], W);
      benchmark::DoNotOptimize(out.data());
    }
    if (plugin && out != fx.cmyk) state.SkipWithError("the plug-in's bytes differ from Little CMS's");
  }
  if (t) cmsDeleteTransform(t);
  rovu::clut::close(p);
  if (i) cmsCloseProfile(i);
  if (o) cmsCloseProfile(o);
}

bool setup(const fs::path& package, std::string& error) {
  fx.package = package;
  fx.profile = (package / "default_cmyk.icc").string();
  char tmpl[] = "/tmp/k72-imaging-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return error = "cannot create a work folder", false;
  fx.work = tmpl;
  if (!bind_rovu((package / "k72rovu.dll").string(), fx.rovu, error)) return false;
  fx.bgr = make_bgr_page();
  fx.cmyk.assign(plane_size * 4, 0);
  if (!to_cmyk_with_lcms(fx.cmyk)) return error = "cannot convert with " + fx.profile, false;
  // The separation's plane order: yellow, magenta, cyan, black.
  const int from[4] = {2, 1, 0, 3};
  for (int p = 0; p < 4; ++p) {
    fx.planes[p].resize(plane_size);
    for (std::size_t i = 0; i < plane_size; ++i) fx.planes[p][i] = fx.cmyk[4 * i + from[p]];
  }
  fx.rovu_file[1] = (package / "ROVU_Photo.dat").string();
  fx.rovu_file[2] = (package / "ROVU_Color.dat").string();
  // Stage 1 alone: the colour data's header and tables without the
  // parameter block.
  std::vector<std::uint8_t> data = slurp(fx.rovu_file[2]);
  if (data.size() < 136) return error = "short conversion data " + fx.rovu_file[2], false;
  const std::uint32_t tables = data[4] | data[5] << 8 | data[6] << 16 | std::uint32_t(data[7]) << 24;
  if (data.size() < 136 + std::size_t(tables)) return error = "short conversion data", false;
  data.resize(136 + tables);
  std::memset(&data[88], 0, 4);
  fx.rovu_file[0] = (fx.work / "stage1.dat").string();
  std::ofstream(fx.rovu_file[0], std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  return true;
}

// ---- the figures ----

void BM_GetProfile(benchmark::State& state) {
  const std::string path = library_path(fx.profile);
  std::vector<std::uint8_t> out(plane_size * 4);
  for (auto _ : state) {
    if (!fx.rovu.GetProfile(fx.bgr.data(), out.data(), W, H, path.c_str(), 0, 1)) {
      state.SkipWithError("NCA2_GetProfile failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_LittleCms(benchmark::State& state) {
  std::vector<std::uint8_t> out(plane_size * 4);
  for (auto _ : state) {
    if (!to_cmyk_with_lcms(out)) {
      state.SkipWithError("Little CMS transform failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Tificc(benchmark::State& state) {
  const fs::path in = fx.work / "page.tif", out = fx.work / "page-cmyk.tif";
  std::string error;
  if (!fs::exists(in) && !write_rgb_tiff(in, fx.bgr, W, H, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<std::string> args{"-t0", "-i*sRGB", "-o" + fx.profile, in.string(), out.string()};
  for (auto _ : state) {
    if (!run_tificc(args)) {
      state.SkipWithError("tificc failed");
      break;
    }
  }
}

// kind: 0 stage 1 only, 1 stages 1-3 method 1, 2 stages 1-3 method 2;
// plane 4 means all four planes in turn. The library splits a stage over
// K72_IMAGING_THREADS threads, read when the conversion data is read.
void BM_Planes(benchmark::State& state, int kind) {
  const int plane = static_cast<int>(state.range(0));
  setenv("K72_IMAGING_THREADS", std::to_string(state.range(1)).c_str(), 1);
  fx.rovu.SetGeom(W, H);
  const int read = fx.rovu.ReadROVU(fx.rovu_file[kind].c_str());
  unsetenv("K72_IMAGING_THREADS");
  if (read != 0) {
    state.SkipWithError("ROVU_ReadROVU failed");
    return;
  }
  fx.rovu.SetHeadRank(0);
  fx.rovu.SetFlagFileout(0);
  const int first = plane == 4 ? 0 : plane, last = plane == 4 ? 3 : plane;
  std::vector<std::uint8_t> work(plane_size * 4);
  for (auto _ : state) {
    state.PauseTiming();
    for (int p = first; p <= last; ++p) std::memcpy(&work[plane_size * p], fx.planes[p].data(), plane_size);
    state.ResumeTiming();
    for (int p = first; p <= last; ++p) fx.rovu.ProcessOnePlane(p, &work[plane_size * p]);
    benchmark::DoNotOptimize(work.data());
  }
  fx.rovu.FreeResource();
}

// Thermal method 2, four planes on one thread: at most this long and at
// most this share of the bare cmsDoTransform of the same page.
constexpr double kMethod2TargetMs = 60.0, kMethod2TargetRatio = 0.55;

// Collects each figure's time per iteration and prints the ratios the
// library is judged by after the usual table.
class Summary : public benchmark::ConsoleReporter {
 public:
  Summary() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        ms_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double lcms = get("lcms2 transform (profile, sRGB, BGR->CMYK)");
    if (lcms <= 0) return;
    std::printf("\nRatios to the bare Little CMS transform (%.1f ms):\n", lcms);
    std::vector<std::string> names{"NCA2_GetProfile", kBareName, kPluginName, "tificc -t0 -i*sRGB -o default_cmyk.icc"};
    for (const char* kind : {"stage 1", "method 1", "method 2"})
      for (int threads : thread_counts)
        names.push_back(std::string("ROVU_ProcessOnePlane ") + kind + "/plane:4/threads:" + std::to_string(threads));
    for (const std::string& name : names)
      if (double v = get(name); v > 0) std::printf("  %-52s %8.1f ms  %5.2f x\n", name.c_str(), v, v / lcms);
    // The colour conversion of the page on one thread, against the bare
    // cmsDoTransform of the same buffer in this run: the plug-in's transform
    // alone, and NCA2_GetProfile (a kept transform after its first call).
    const double bare = get(kBareName);
    for (const char* name : {kPluginName, "NCA2_GetProfile"}) {
      const double v = get(name);
      if (v <= 0 || bare <= 0) continue;
      const bool met = v <= kConversionMs && v / bare <= kConversionRatio;
      std::printf("\nTarget: colour conversion, one thread, %s: %.1f ms (<= %.0f ms), %.2f x the bare "
                  "cmsDoTransform of %.1f ms (<= %.2f x): %s",
                  name, v, kConversionMs, v / bare, bare, kConversionRatio, met ? "met" : "not met");
    }
    std::printf("\n");
    // Method 2's figure is the whole of ROVU_ProcessOnePlane (screen,
    // averages, thermal correction) for the four planes in turn, against
    // the same bare cmsDoTransform.
    if (double m2 = get("ROVU_ProcessOnePlane method 2/plane:4/threads:1"); m2 > 0 && bare > 0) {
      const bool met = m2 <= kMethod2TargetMs && m2 / bare <= kMethod2TargetRatio;
      std::printf("\nTarget: thermal method 2, four planes, one thread: %.1f ms (<= %.0f ms), %.2f x the bare "
                  "cmsDoTransform of %.1f ms (<= %.2f x): %s\n",
                  m2, kMethod2TargetMs, m2 / bare, bare, kMethod2TargetRatio, met ? "met" : "not met");
    }
  }

 private:
  double get(const std::string& name) const {
    auto it = ms_.find(name);
    return it == ms_.end() ? 0 : it->second;
  }
  std::map<std::string, double> ms_;
};

void register_all(bool smoke) {
  auto tune = [smoke](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (smoke) b->Iterations(1);
    return b;
  };
  tune(benchmark::RegisterBenchmark("NCA2_GetProfile", BM_GetProfile));
  tune(benchmark::RegisterBenchmark("lcms2 transform (profile, sRGB, BGR->CMYK)", BM_LittleCms));
  tune(benchmark::RegisterBenchmark(kBareName, BM_Conversion, false));
  tune(benchmark::RegisterBenchmark(kPluginName, BM_Conversion, true));
  tune(benchmark::RegisterBenchmark("tificc -t0 -i*sRGB -o default_cmyk.icc", BM_Tificc));
  const char* names[3] = {"ROVU_ProcessOnePlane stage 1", "ROVU_ProcessOnePlane method 1",
                          "ROVU_ProcessOnePlane method 2"};
  for (int kind = 0; kind < 3; ++kind) {
    auto* b = tune(benchmark::RegisterBenchmark(names[kind], BM_Planes, kind));
    b->ArgNames({"plane", "threads"});
    for (int p = 0; p < 4; ++p) b->Args({p, 1});
    for (int threads : thread_counts) b->Args({4, threads});
  }
}

// One operation, with callgrind counting only it.
int run_once(const std::string& what) {
  std::vector<std::uint8_t> out(plane_size * 4);
  int kind = what == "stage1" ? 0 : what == "method1" ? 1 : what == "method2" ? 2 : -1;
  if (kind >= 0) {
    fx.rovu.SetGeom(W, H);
    if (fx.rovu.ReadROVU(fx.rovu_file[kind].c_str()) != 0) return std::fprintf(stderr, "ROVU_ReadROVU failed\n"), 1;
    fx.rovu.SetHeadRank(0);
    fx.rovu.SetFlagFileout(0);
    for (int p = 0; p < 4; ++p) std::memcpy(&out[plane_size * p], fx.planes[p].data(), plane_size);
    CALLGRIND_TOGGLE_COLLECT;
    for (int p = 0; p < 4; ++p) fx.rovu.ProcessOnePlane(p, &out[plane_size * p]);
    CALLGRIND_TOGGLE_COLLECT;
    fx.rovu.FreeResource();
    return 0;
  }
  const std::string path = library_path(fx.profile);
  int ok = 0;
  if (what == "getprofile") {
    CALLGRIND_TOGGLE_COLLECT;
    ok = fx.rovu.GetProfile(fx.bgr.data(), out.data(), W, H, path.c_str(), 0, 1);
    CALLGRIND_TOGGLE_COLLECT;
  } else if (what == "lcms") {
    CALLGRIND_TOGGLE_COLLECT;
    ok = to_cmyk_with_lcms(out);
    CALLGRIND_TOGGLE_COLLECT;
  } else {
    return std::fprintf(stderr, "unknown operation %s\n", what.c_str()), 2;
  }
  return ok ? 0 : (std::fprintf(stderr, "%s failed\n", what.c_str()), 1);
}

fs::path default_package() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share/colourpack/20070417B00";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path package = default_package();
  bool smoke = false;
  std::string once, tiff;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--package" && i + 1 < argc) package = argv[++i];
    else if (a == "--once" && i + 1 < argc) once = argv[++i];
    else if (a == "--write-tiff" && i + 1 < argc) tiff = argv[++i];
    else if (a == "--smoke") smoke = true;
    else rest.push_back(argv[i]);
  }
  std::string error;
  const bool ready = setup(package, error);
  int rc = 1;
  if (!ready) {
    std::fprintf(stderr, "k72-imaging-bench: %s\n", error.c_str());
  } else if (!tiff.empty()) {
    rc = write_rgb_tiff(tiff, fx.bgr, W, H, error) ? 0 : (std::fprintf(stderr, "k72-imaging-bench: %s\n", error.c_str()), 1);
  } else if (!once.empty()) {
    rc = run_once(once);
  } else {
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    register_all(smoke);
    std::printf("page %d x %d, profile %s, library %s\nplane:4 is all four planes; threads: K72_IMAGING_THREADS\n",
                W, H, fx.profile.c_str(), (package / "k72rovu.dll").c_str());
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    rc = 0;
  }
  unbind_rovu(fx.rovu);
  std::error_code ec;
  if (!fx.work.empty()) fs::remove_all(fx.work, ec);
  return rc;
}
