// k72print: prints PNG and JPEG images on a K-72 queue, one page each.
//
//   k72print [--printer NAME] [--copies N] [--output FILE] [--keep-aspect] IMAGE...
//   k72print --preview OUT.png [--printer NAME] [--keep-aspect] IMAGE
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_file.h"
#include "k72/strings.h"
#include "preview.h"
#include "print_job.h"

namespace {

constexpr const char* kUsage =
    "usage: k72print [--printer NAME] [--copies N] [--output FILE] [--keep-aspect] IMAGE...\n"
    "       k72print --preview OUT.png [--printer NAME] [--keep-aspect] IMAGE\n"
    "Prints PNG and JPEG images, one page each, scaled to fill the disc square.\n"
    "  --printer NAME   the queue (default \"Vorn K-72B(1xx)\")\n"
    "  --copies N       copies of every page, 1 to 999 (default 1)\n"
    "  --output FILE    print into FILE instead of the printer\n"
    "  --keep-aspect    keep the image's proportions, centred on the page\n"
    "  --preview OUT.png  print nothing: write the picture of the disc as the\n"
    "                   queue would print IMAGE (the driver's planes, rendered as\n"
    "                   the emulator renders a print)\n"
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
  std::optional<std::string> preview;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Steps i onto the value, so the loop does not read it again as an option or an image. Null
    // when the option is the last argument.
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
      // The order matters: end is null when there is no value. "3x" fails on the rest left at end,
      // an empty value on n being 0, and a number too big for long on the upper limit.
      if (!v || *end || n < 1 || n > 999) return fail("--copies needs a number from 1 to 999");
      options.copies = static_cast<uint32_t>(n);
    } else if (a == "--output") {
      const char* v = value();
      if (!v || !*v) return fail("--output needs a file name");
      options.output = v;
    } else if (a == "--preview") {
      const char* v = value();
      if (!v || !*v) return fail("--preview needs a file name for the picture");
      preview = v;
    } else if (a == "--keep-aspect") {
      options.keep_aspect = true;
    } else if (a == "--") {
      // Takes everything left as images, even names that start with a dash, and brings i to argc
      // so the outer loop ends as well.
      for (++i; i < argc; ++i) files.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here but is taken as a file name.
      std::fputs(kUsage, stderr);
      return fail("unknown option " + std::string(a));
    } else {
      files.emplace_back(a);
    }
  }
  // Checked before files.front() is used below.
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return fail("no image given");
  }

  // Only the values are compared, so an explicit "--copies 1" is accepted with a preview.
  if (preview && (files.size() != 1 || options.copies != 1 || options.output))
    return fail("--preview takes one image, without --copies and --output");

  // The job is titled after the first image without its folders, even when several follow:
  // "a/b.png c.png" gives "b.png".
  options.document = k72::to_utf16(std::filesystem::path(files.front()).filename().string());

  if (preview) {
    std::string error;
    auto image = k72print::load_image(files.front(), &error);
    // load_image has already put the reason into error; the file's name is added here.
    if (!image) return fail(files.front() + ": " + error);
    auto shown = k72print::preview_image(options, *image, *preview);
    if (!shown.ok) return fail(shown.message);
    std::printf("preview %s\n", preview->c_str());
    return 0;
  }

  // Each image is decoded just before its page; every file's header is
  // checked before the job starts, so a wrong file costs nothing.
  const std::vector<std::filesystem::path> paths(files.begin(), files.end());
  // The number is flushed at once so that a program reading this output through a pipe learns it
  // while the job is still under way.
  auto printed = k72print::print_files(options, paths, [](uint32_t id) {
    std::printf("job %u\n", id);
    std::fflush(stdout);
  });
  if (!printed.ok) return fail(printed.message);
  // A successful print_files does not settle the exit status yet; that depends on how the job
  // ends.
  auto done = k72print::follow_job(options.printer, printed.job_id);
  // Tested before ok, so that a cancelled job gives status 2 and not the general failure of 1.
  if (done.cancelled) {
    std::printf("job %u cancelled\n", printed.job_id);
    return 2;
  }
  if (!done.ok) return fail(done.message);
  std::printf("job %u printed\n", printed.job_id);
  return 0;
}
