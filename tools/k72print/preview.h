// The picture of a disc as the queue would print an image: the driver makes
// the page's planes into a print-to-file job on the queue (nothing goes to
// the printer), and the emulator's printer core and ink renderer turn that
// byte stream into the picture the emulator would make of the print.
#pragma once

#include <filesystem>
#include <string>

#include "image_file.h"
#include "print_job.h"

namespace k72print {

// options.printer, options.keep_aspect and options.document are used; the
// copies are one. hooks are asked while the print file is being made (a
// cancel ends the preview). On success the PNG is at png. out.message
// tells what went wrong. card: the page is for a card (drawn on the card,
// not on a disc).
Outcome preview_image(const PrintOptions& options, const Image& image, const std::filesystem::path& png,
                      const FollowHooks& hooks = {}, bool card = false);

}  // namespace k72print
