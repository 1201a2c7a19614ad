// k72print: prints PNG and JPEG images on a K-72 queue, one page each.
//
//   k72print [--printer NAME] [--copies N] [--output FILE] [--keep-aspect] IMAGE...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "image_file.h"
#include "k72/strings.h"
#include "print_job.h"

namespace {

constexpr const char* kUsage =
    "usage: k72print [--printer NAME] [--copies N] [--output FILE] [--keep-aspect] IMAGE...\n"
    "Prints PNG and JPEG images, one page each, scaled to fill the disc square.\n"
    "  --printer NAME   the queue (default \"Vorn K-72B(1xx)\")\n"
    "  --copies N       copies of every page, 1 to 999 (default 1)\n"
    "  --output FILE    print into FILE instead of the printer\n"
    "  --keep-aspect    keep the image's proportions, centred on the page\n"
    "Exit status: 0 printed, 1 failed (or bad arguments), 2 cancelled.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "k72print: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  k72print::PrintOptions options;
  options.printer = u"Vorn K-72B(1xx)";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--printer") {
      const char* v = value();
      if (!v || !*v) return fail("--printer needs a queue name");
      options.printer = k72::to_utf16(v);
    } else if (a == "--copies") {
      const char* v = value();
      char* end = nullptr;
      long n = v ? std::strtol(v, &end, 10) : 0;
      if (!v || *end || n < 1 || n > 999) return fail("--copies needs a number from 1 to 999");
      options.copies = static_cast<uint32_t>(n);
    } else if (a == "--output") {
      const char* v = value();
      if (!v || !*v) return fail("--output needs a file name");
      options.output = v;
    } else if (a == "--keep-aspect") {
      options.keep_aspect = true;
    } else if (a == "--") {
      for (++i; i < argc; ++i) files.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return fail("unknown option " + std::string(a));
    } else {
      files.emplace_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return fail("no image given");
  }

  // Every image is decoded before the job starts, so a bad file costs nothing.
  std::vector<k72print::Image> images;
  for (const std::string& file : files) {
    std::string error;
    auto image = k72print::load_image(file, &error);
    if (!image) return fail(file + ": " + error);
    images.push_back(std::move(*image));
  }
  options.document = k72::to_utf16(std::filesystem::path(files.front()).filename().string());

  auto printed = k72print::print_images(options, images, [](uint32_t id) {
    std::printf("job %u\n", id);
    std::fflush(stdout);
  });
  if (!printed.ok) return fail(printed.message);
  auto done = k72print::follow_job(options.printer, printed.job_id);
  if (done.cancelled) {
    std::printf("job %u cancelled\n", printed.job_id);
    return 2;
  }
  if (!done.ok) return fail(done.message);
  std::printf("job %u printed\n", printed.job_id);
  return 0;
}
