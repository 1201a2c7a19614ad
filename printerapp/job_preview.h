// Pictures of the jobs' discs for the web interface: the first page of a
// job, as the app drew it for the driver, made into the queue's print file
// and rendered by the emulator's ink renderer (k72print's preview). The
// job makes it after its print, while it still holds its per-job
// settings, so it shows the disc size, colour matching and balance the
// print used. The print never depends on it: a preview that fails or
// takes too long is only a text on the job's page.
#pragma once

#include <pappl/pappl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "image_file.h"

namespace k72app {

// Previews older than the last this many are removed.
constexpr size_t kMaxPreviews = 100;
// A preview that has not ended by then is given up (the next job waits
// no longer than that for a print file that never ends).
constexpr std::chrono::seconds kPreviewLimit{60};

struct PreviewState {
  bool ready = false;       // the picture is at png
  std::string message;      // why there is none
  std::filesystem::path png;
};

class JobPreviews {
 public:
  // The folder of the pictures; emptied, since the jobs of an earlier run
  // are gone.
  void set_folder(const std::filesystem::path& folder);
  // Makes the picture of the job's first page on its queue. Never fails
  // the job; the outcome is kept for the job's page.
  void make(pappl_job_t* job, const std::u16string& queue, const k72print::Image& page, bool card);
  // What there is for a job of a printer; none when nothing was tried.
  std::optional<PreviewState> state(int printer_id, int job_id) const;

 private:
  using Key = std::pair<int, int>;  // printer id, job id
  void keep(const Key& key, PreviewState state);

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::map<Key, PreviewState> states_;
  std::deque<Key> order_;  // oldest first
};

}  // namespace k72app
