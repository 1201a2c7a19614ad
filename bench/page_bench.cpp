// Host cost of one rendered page in file-out mode: DrvSendPage of the built
// driver, from its call to the last byte in the print file, with the colour
// ribbon and the sample package's ICC profile, beside Little CMS's tificc
// converting the same 2040 x 2048 picture.
//   k72-page-bench [--reps N] [--threads 1,4,8] [--smoke]  (--smoke: one page on
//                                    1 and 2 threads; fails if their print files differ)
//   k72-page-bench --once THREADS   (two pages; callgrind collects only inside
//                                    the second one's DrvSendPage, a page after
//                                    the first as in a job or a spooler:
//                                    --collect-atstart=no)
//   k72-page-bench --write-tiff FILE (the picture as RGB TIFF, for tificc)
// Figures are printed beside their targets, never asserted. The driver runs
// in this process as the spooler's player runs it; its queue and printer
// data come from a spooler on a private root. Protocol waits run on the
// platform clock, K72_TIME_SCALE (default here 0.0001): in file-out mode the
// only one left is the 200 ms before the page's ending, 0.02 ms at that scale.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "heap_counter.h"
#include "page_rig.h"
#include "test_page.h"
#include "tificc_run.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The page pipeline's two 16 MiB buffers: the raster, then the CMYK pixels
// and the planes.
constexpr double kPipelineBuffers = 2.0 * 16 * kMiB;
constexpr int kMaxImagingThreads = 16;

// The buffers the page is built on: the pipeline's two, and the image
// library's for one conversion data file (its table area, at most the file,
// a four-row ring, the smoothed planes A and B, the method-2 work area).
double page_buffers(const fs::path& rovu_file) {
  std::error_code ec;
  const auto table = fs::file_size(rovu_file, ec);
  const double planes = 2.0 * 2040 * 2048, ring = 4.0 * 2048, method2 = 2.0 * 3 * 2048 * 4;
  return kPipelineBuffers + (ec ? 0.0 : static_cast<double>(table)) + ring + planes + method2;
}
constexpr char kDefaultTimeScale[] = "0.0001";

struct Options {
  int reps = 5;
  std::vector<int> threads;
  int once = 0;
  std::string tiff;
  bool smoke = false;  // then a print file that differs fails the run
};

fs::path build_dir() {
  if (const char* b = std::getenv("K72_BUILD_DIR"); b && *b) return b;
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
}

int all_cores() {
  const int n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, kMaxImagingThreads);
}

bool parse_threads(const std::string& list, std::vector<int>& out) {
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || n < 1 || n > kMaxImagingThreads) return false;
    out.push_back(static_cast<int>(n));
  }
  return !out.empty();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One tificc conversion, timed from its start to its exit.
bool run_tificc(const fs::path& profile, const fs::path& in, const fs::path& out, double& seconds) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = bench::run_tificc({"-n", "-t0", "-i*sRGB", "-o" + profile.string(), in.string(), out.string()});
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

struct Row {
  int threads = 0;
  std::vector<double> seconds;
  std::size_t heap_peak = 0;
  std::uint64_t digest = 0;
  bool same_every_page = true;
  std::uint64_t bytes = 0;
};

// The ratio of medians decides; the ratio of the fastest runs shows how much
// of it is the machine's other load.
void print_target(const char* what, double measured, double limit, double fastest = -1) {
  std::printf("  %-48s %6.2f x  (target <= %.2f x)  %-7s", what, measured, limit, measured <= limit ? "met" : "NOT MET");
  if (fastest >= 0) std::printf("  fastest runs: %.2f x", fastest);
  std::printf("\n");
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

int run(const Options& o) {
  const std::vector<std::uint8_t> picture = make_bgr_page();
  std::string error;
  if (!o.tiff.empty())
    return write_rgb_tiff(o.tiff, picture, page_width, page_rows, error)
               ? 0
               : (std::fprintf(stderr, "k72-page-bench: %s\n", error.c_str()), 1);

  PageRig rig;
  if (!rig.start(build_dir(), error)) return std::fprintf(stderr, "k72-page-bench: %s\n", error.c_str()), 1;
  PageFigures page;
  if (o.once) {
    setenv("K72_IMAGING_THREADS", std::to_string(o.once).c_str(), 1);
    for (int i = 0; i < 2; ++i)
      if (!rig.send_page(picture, page_width, page_rows, page, error, /*count_instructions=*/i == 1))
        return std::fprintf(stderr, "k72-page-bench: %s\n", error.c_str()), 1;
    return 0;
  }

  // The first page of the process shows how far the peak resident size
  // grows, and what a page costs that finds nothing kept (buffers, the
  // colour transform).
  const std::size_t heap_start = heap::in_use();
  setenv("K72_IMAGING_THREADS", "1", 1);
  if (!rig.send_page(picture, page_width, page_rows, page, error))
    return std::fprintf(stderr, "k72-page-bench: %s\n", error.c_str()), 1;
  const long first_rss_kib = page.max_rss_growth_kib;
  const double first_seconds = page.seconds;
  const std::size_t first_level = page.heap_peak_level;
  const std::uint64_t first_digest = page.digest;

  std::vector<Row> rows;
  for (int threads : o.threads) {
    Row row;
    row.threads = threads;
    setenv("K72_IMAGING_THREADS", std::to_string(threads).c_str(), 1);
    for (int i = 0; i < o.reps; ++i) {
      if (!rig.send_page(picture, page_width, page_rows, page, error))
        return std::fprintf(stderr, "k72-page-bench: %d threads: %s\n", threads, error.c_str()), 1;
      row.seconds.push_back(page.seconds);
      // Above the level before the first page: what the process keeps
      // between pages counts too.
      row.heap_peak = std::max(row.heap_peak, page.heap_peak_level - std::min(page.heap_peak_level, heap_start));
      row.bytes = page.bytes;
      if (i > 0 && page.digest != row.digest) row.same_every_page = false;
      row.digest = page.digest;
    }
    rows.push_back(row);
  }

  char tmpl[] = "/tmp/k72-page-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return std::fprintf(stderr, "k72-page-bench: cannot create a work folder\n"), 1;
  const fs::path work = tmpl, tif = work / "page.tif";
  std::vector<double> tificc;
  bool tificc_ok = write_rgb_tiff(tif, picture, page_width, page_rows, error);
  for (int i = 0; tificc_ok && i < o.reps; ++i) {
    double s = 0;
    tificc_ok = run_tificc(rig.profile(), tif, work / "page-cmyk.tif", s);
    tificc.push_back(s);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  if (!tificc_ok) return std::fprintf(stderr, "k72-page-bench: tificc failed (is it installed?)\n"), 1;

  const char* scale = std::getenv("K72_TIME_SCALE");
  std::printf("DrvSendPage, file-out, colour ribbon, perceptual through %s\n", rig.profile().filename().c_str());
  std::printf("page %d x %d (the middle of the %d x %d picture), %d repetitions, K72_TIME_SCALE=%s\n",
              rig.page_side(), rig.page_side(), page_width, page_rows, o.reps, scale ? scale : "1");
  std::printf("fixed waits: the 200 ms before the page's ending, %.3f ms real at that scale, included\n",
              200 * std::strtod(scale ? scale : "1", nullptr));
  std::printf("heap peak: the highest heap level during the call above the level before the process's first\n"
              "page, so that what is kept between pages counts (%s)\n\n",
              heap::counting() ? "malloc counter" : "not counted in this build");
  std::printf("  %-8s %12s %10s %15s %18s\n", "threads", "median ms", "min ms", "heap peak MiB", "print file bytes");
  for (const Row& r : rows)
    std::printf("  %-8d %12.1f %10.1f %15.1f %18llu\n", r.threads, 1e3 * median(r.seconds),
                1e3 * fastest(r.seconds), r.heap_peak / kMiB,
                static_cast<unsigned long long>(r.bytes));
  const double t_tificc = median(tificc);
  std::printf("  %-8s %12.1f %10.1f   (tificc -n -t0 -i*sRGB -o %s, whole process)\n", "tificc", 1e3 * t_tificc,
              1e3 * fastest(tificc), rig.profile().filename().c_str());
  std::printf("  %-8s %12.1f %10s %15.1f   (the process's first page, 1 thread: nothing kept yet)\n", "first",
              1e3 * first_seconds, "", (first_level - std::min(first_level, heap_start)) / kMiB);
  std::printf("\n  peak resident size growth over the process's first page: %.1f MiB (getrusage ru_maxrss)\n",
              first_rss_kib / 1024.0);
  bool same = true;
  for (const Row& r : rows) same = same && r.digest == first_digest && r.same_every_page;
  std::printf("  print file the same, byte for byte, on every page and thread count: %s\n", same ? "yes" : "NO");

  std::printf("\nTargets (printed, not asserted):\n");
  auto row_of = [&](int threads) -> const Row* {
    for (const Row& r : rows)
      if (r.threads == threads) return &r;
    return nullptr;
  };
  if (const Row* one = row_of(1))
    print_target("time, 1 thread / tificc", median(one->seconds) / t_tificc, 1.0,
                 fastest(one->seconds) / fastest(tificc));
  const int cores = all_cores();
  if (const Row* all = row_of(cores)) {
    const std::string what = "time, " + std::to_string(cores) + " threads (all cores) / tificc";
    print_target(what.c_str(), median(all->seconds) / t_tificc, 0.4, fastest(all->seconds) / fastest(tificc));
  } else {
    std::printf("  time with all cores: not measured (add --threads %d)\n", cores);
  }
  if (heap::counting()) {
    std::size_t peak = 0;
    for (const Row& r : rows) peak = std::max(peak, r.heap_peak);
    const double buffers = page_buffers(rig.profile().parent_path() / "ROVU_Color.dat");
    std::printf("  %-48s %6.2f x\n", "heap peak / the pipeline's two 16 MiB buffers", peak / kPipelineBuffers);
    const std::string what =
        "heap peak / the page's buffers (" + std::to_string(static_cast<int>(buffers / kMiB + 0.5)) + " MiB)";
    print_target(what.c_str(), peak / buffers, 1.2);
    if (const Row* all = row_of(cores)) {
      const std::string with_all = "  the same with " + std::to_string(cores) + " threads";
      print_target(with_all.c_str(), all->heap_peak / buffers, 1.2);
    }
  }
  std::printf("  instructions, 1 thread / tificc (target <= 0.80 x): scripts/bench.sh BUILD --callgrind counts them\n");
  return o.smoke && !same ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool smoke = false;
  std::string threads;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--reps") {
      o.reps = std::atoi(value().c_str());
    } else if (a == "--threads") {
      threads = value();
    } else if (a == "--once") {
      o.once = std::atoi(value().c_str());
      if (o.once < 1 || o.once > kMaxImagingThreads) return std::fprintf(stderr, "--once needs 1..16 threads\n"), 2;
    } else if (a == "--write-tiff") {
      o.tiff = value();
    } else if (a == "--smoke") {
      smoke = true;
    } else {
      std::fprintf(stderr, "usage: k72-page-bench [--reps N] [--threads LIST] [--smoke] | --once THREADS | "
                           "--write-tiff FILE\n");
      return 2;
    }
  }
  if (o.reps < 1) return std::fprintf(stderr, "--reps needs a positive count\n"), 2;
  if (!threads.empty() && !parse_threads(threads, o.threads))
    return std::fprintf(stderr, "--threads needs a list of counts from 1 to 16\n"), 2;
  if (smoke) {
    o.smoke = true;
    o.reps = 1;
    if (o.threads.empty()) o.threads = {1, 2};
  }
  if (o.threads.empty()) {
    std::set<int> counts{1, 4, 8, all_cores()};
    o.threads.assign(counts.begin(), counts.end());
  }
  setenv("K72_TIME_SCALE", kDefaultTimeScale, 0);  // a caller's own scale stays
  setenv("K72_BUILD_DIR", build_dir().c_str(), 0);
  return run(o);
}
