/*
 * Makes and keeps preview pictures of printed jobs. make prints a page to a PNG within a time
 * limit and hands the result, good or bad, to keep, which stores it under printer and job ID and
 * drops the oldest beyond the limit. state gives out copies. The mutex guards the folder and the
 * table, but is not held while a preview is being made.
 */
#include "job_preview.h"

#include "preview.h"

namespace k72app {

namespace fs = std::filesystem;

void JobPreviews::set_folder(const fs::path& folder) {
  std::error_code ec;
  // Empties the folder with all it holds, so it must belong to the previews alone.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  std::lock_guard lock(mutex_);
  folder_ = folder;
}

void JobPreviews::make(pappl_job_t* job, const std::u16string& queue, const k72print::Image& page, bool card) {
  const Key key{papplPrinterGetID(papplJobGetPrinter(job)), papplJobGetID(job)};
  fs::path png;
  {
    // Held just long enough to build the path, so that state() does not wait for a running
    // preview.
    std::lock_guard lock(mutex_);
    if (folder_.empty()) return;
    png = folder_ / (std::to_string(key.first) + "-" + std::to_string(key.second) + ".png");
  }
  k72print::PrintOptions options;
  options.printer = queue;
  options.document = u"k72-printer-app preview";
  const auto until = std::chrono::steady_clock::now() + kPreviewLimit;
  bool late = false;
  k72print::FollowHooks hooks;
  hooks.cancel = [&] {
    // Set afresh on each call, so after the preview ends it tells a timeout from a cancelled job.
    late = std::chrono::steady_clock::now() > until;
    return late || papplJobIsCanceled(job);
  };
  const auto started = std::chrono::steady_clock::now();
  k72print::Outcome made = k72print::preview_image(options, page, png, hooks, card);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  PreviewState state;
  state.ready = made.ok;
  if (made.ok) {
    state.png = png;
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Preview made in %.1f s.", seconds);
  } else {
    state.message = late                 ? "the preview took too long and was given up"
                    : made.message.empty() ? "the preview was cancelled with the job"
                                           : made.message;
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "No preview: %s", state.message.c_str());
  }
  keep(key, std::move(state));
}

std::optional<PreviewState> JobPreviews::state(int printer_id, int job_id) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find({printer_id, job_id});
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void JobPreviews::keep(const Key& key, PreviewState state) {
  std::lock_guard lock(mutex_);
  // second is true only for a new key; a replaced preview keeps its place, and order_ holds each
  // key once.
  if (states_.insert_or_assign(key, std::move(state)).second) order_.push_back(key);
  while (order_.size() > kMaxPreviews) {
    auto old = states_.find(order_.front());
    if (old != states_.end()) {
      std::error_code ec;
      if (!old->second.png.empty()) fs::remove(old->second.png, ec);
      states_.erase(old);
    }
    order_.pop_front();
  }
}

}  // namespace k72app
