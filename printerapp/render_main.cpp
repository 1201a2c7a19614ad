// k72-render: turns one document (PDF, PNG or JPEG) into finished pages of
// the printer's page size for the printer application. It runs as a child
// of the application under resource limits, so a damaged or hostile
// document can only end this process, never the server.
//
//   k72-render --size WxH [--area WxH] [--grey] --out FILE DOCUMENT
//
// PDF pages are rendered with poppler at 400 dpi, or at the resolution
// that fits a larger page into the printer's page (or into the area, a
// card centred on the page); pictures are fitted into the page or area. Exit status 0 with the pages in FILE; 1 with one line
// saying why on stderr; 2 for a bad command line.
#include <sys/resource.h>

#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "image_file.h"
#include "page_compose.h"
#include "page_file.h"

namespace {

constexpr double kPdfDpi = 400.0;
constexpr double kPointsPerInch = 72.0;
constexpr int kMaxPages = 1000;
constexpr int kMaxSide = 20000;
// Limits of the renderer process: processor time, address space, output.
constexpr rlim_t kCpuSeconds = 300;
constexpr rlim_t kAddressSpace = rlim_t{4} << 30;
constexpr rlim_t kOutputBytes = rlim_t{16} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;  // the sanitizer reserves far more address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
#else
constexpr bool kAddressLimit = true;
#endif

int fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

void limit(int resource, rlim_t value) {
  rlimit r{value, value};
  setrlimit(resource, &r);
}

void quiet_poppler(const std::string&, void*) {}

bool is_pdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[5] = {};
  in.read(head, 5);
  return in.gcount() == 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

// The finished page's size and the area of it the pictures fill.
struct Layout {
  int width = 0, height = 0, area_width = 0, area_height = 0;
};

int render_pdf(const std::string& path, const Layout& l, bool grey, std::FILE* out) {
  poppler::set_debug_error_function(quiet_poppler, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return fail("the PDF file is damaged or not a PDF file");
  if (doc->is_locked()) return fail("the PDF file is protected by a password");
  const int pages = doc->pages();
  if (pages <= 0) return fail("the PDF file has no pages");
  if (pages > kMaxPages) return fail("the PDF file has more than " + std::to_string(kMaxPages) + " pages");
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) return fail("page " + std::to_string(i + 1) + " of the PDF file cannot be read");
    const poppler::rectf box = page->page_rect(poppler::media_box);
    const double w_pt = box.width(), h_pt = box.height();
    if (!(w_pt > 0) || !(h_pt > 0) || !std::isfinite(w_pt) || !std::isfinite(h_pt))
      return fail("page " + std::to_string(i + 1) + " of the PDF file has no size");
    // 400 dpi, or less so that the page fits the printer's page.
    const double fit = std::min(l.area_width * kPointsPerInch / w_pt, l.area_height * kPointsPerInch / h_pt);
    const double dpi = std::max(1.0, std::min(kPdfDpi, fit));
    poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid() || img.width() <= 0 || img.height() <= 0 || img.width() > kMaxSide ||
        img.height() > kMaxSide)
      return fail("page " + std::to_string(i + 1) + " of the PDF file cannot be rendered");
    k72print::Image picture;
    picture.width = img.width();
    picture.height = img.height();
    picture.stride = k72print::dib_row_bytes(picture.width);
    picture.bits.assign(picture.stride * static_cast<size_t>(picture.height), 0xFF);
    const char* data = img.const_data();
    for (int y = 0; y < picture.height; ++y) {
      // ARGB32 in memory on this host: blue, green, red, alpha.
      const auto* src = reinterpret_cast<const uint8_t*>(data + static_cast<size_t>(img.bytes_per_row()) * y);
      uint8_t* dst = picture.bits.data() + picture.stride * y;
      for (int x = 0; x < picture.width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
    }
    k72print::Image out_page = k72app::fit_onto_page(picture, l.width, l.height, l.area_width, l.area_height);
    if (grey) k72app::make_grey(out_page);
    if (!k72app::write_page(out, out_page)) return fail("the rendered page cannot be written");
  }
  return 0;
}

int render_picture(const std::string& path, const Layout& l, bool grey, std::FILE* out) {
  std::string error;
  auto picture = k72print::load_image(path, &error);
  if (!picture) return fail(error);
  k72print::Image page = k72app::fit_onto_page(*picture, l.width, l.height, l.area_width, l.area_height);
  if (grey) k72app::make_grey(page);
  if (!k72app::write_page(out, page)) return fail("the rendered page cannot be written");
  return 0;
}

bool parse_size(std::string_view text, int* w, int* h) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  char* end = nullptr;
  std::string a(text.substr(0, x)), b(text.substr(x + 1));
  long lw = std::strtol(a.c_str(), &end, 10);
  if (*end || a.empty()) return false;
  long lh = std::strtol(b.c_str(), &end, 10);
  if (*end || b.empty()) return false;
  if (lw < 1 || lh < 1 || lw > kMaxSide || lh > kMaxSide) return false;
  *w = static_cast<int>(lw);
  *h = static_cast<int>(lh);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Layout l;
  bool grey = false;
  std::string out_path, input;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (!parse_size(argv[++i], &l.width, &l.height)) return 2;
    } else if (a == "--area" && i + 1 < argc) {
      if (!parse_size(argv[++i], &l.area_width, &l.area_height)) return 2;
    } else if (a == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (a == "--grey") {
      grey = true;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      std::fprintf(stderr, "usage: k72-render --size WxH [--area WxH] [--grey] --out FILE DOCUMENT\n");
      return 2;
    }
  }
  if (l.width == 0 || out_path.empty() || input.empty()) {
    std::fprintf(stderr, "usage: k72-render --size WxH [--area WxH] [--grey] --out FILE DOCUMENT\n");
    return 2;
  }
  if (l.area_width == 0) l.area_width = l.width, l.area_height = l.height;
  l.area_width = std::min(l.area_width, l.width);
  l.area_height = std::min(l.area_height, l.height);
  limit(RLIMIT_CPU, kCpuSeconds);
  limit(RLIMIT_FSIZE, kOutputBytes);
  limit(RLIMIT_CORE, 0);
  if (kAddressLimit) limit(RLIMIT_AS, kAddressSpace);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(out_path.c_str(), "wb"), &std::fclose);
  if (!out) return fail("cannot write " + out_path);
  const int status = is_pdf(input) ? render_pdf(input, l, grey, out.get()) : render_picture(input, l, grey, out.get());
  if (status == 0 && std::fflush(out.get()) != 0) return fail("the rendered pages cannot be written");
  return status;
}
