// Printing decoded images through the platform's GDI calls, one page each,
// and following the job in the spooler to its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image_file.h"

namespace k72print {

struct PrintOptions {
  std::u16string printer;
  uint32_t copies = 1;
  std::optional<std::filesystem::path> output;  // print to this file
  bool keep_aspect = false;
  std::u16string document = u"k72print";
};

struct Outcome {
  bool ok = false;
  bool cancelled = false;  // the job ended deleted (by a user, or the driver ended its page as cancelled)
  uint32_t job_id = 0;  // 0 when no job was started
  std::string message;  // what went wrong
};

// Draws every image on a page of its own. on_job gets the job id as soon as
// the spooler gave one.
Outcome print_images(const PrintOptions& options, const std::vector<Image>& images,
                     const std::function<void(uint32_t)>& on_job);

// Polls the job until its final state says printed (ok) or cancelled, or
// it shows an error. poll_ms is platform time.
Outcome follow_job(const std::u16string& printer, uint32_t job_id, uint32_t poll_ms = 100);

}  // namespace k72print
