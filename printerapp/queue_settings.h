// The queue's per-job settings the printer application owns: for one job
// it writes the disc size, the card layout and the colour matching of the
// job into the queue's printer data and puts the earlier values back
// afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media.h"
#include "win/windows.h"

namespace k72app {

class QueueSettings {
 public:
  // Writes what differs from the queue's settings now; the values are put
  // back when the object goes. Empty with *error set when the queue
  // cannot be opened for its settings (the application is not an
  // administrator of the root) and something had to be written.
  static std::unique_ptr<QueueSettings> apply(const std::u16string& queue, Medium medium,
                                              std::optional<DWORD> icm_intent, std::string* error);
  ~QueueSettings();
  QueueSettings(const QueueSettings&) = delete;
  QueueSettings& operator=(const QueueSettings&) = delete;
  // The queue's card size in dots (its "DiskWidth" and "DiskHeight").
  int card_width() const { return card_width_; }
  int card_height() const { return card_height_; }

 private:
  QueueSettings() = default;
  HANDLE printer_ = nullptr;
  int card_width_ = 0, card_height_ = 0;
  // Each value written and what it was before (none: absent).
  std::vector<std::pair<std::u16string, std::optional<DWORD>>> saved_;
};

// A DWORD of the queue's printer data; none when absent or not a DWORD.
std::optional<DWORD> read_queue_dword(HANDLE printer, const char16_t* name);

}  // namespace k72app
