// Writes the pictures of finished prints on a thread of their own, so that
// encoding a PNG never holds up the printer's replies. A picture in progress
// is name.tmp, created at once and renamed to name when complete.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events.h"

namespace k72emu {

class PrintWriter {
 public:
  // report: called on the writer's thread with a line for a picture that
  // could not be written.
  explicit PrintWriter(std::function<void(const std::string&)> report);
  ~PrintWriter();  // writes every picture still queued, then stops
  PrintWriter(const PrintWriter&) = delete;
  PrintWriter& operator=(const PrintWriter&) = delete;

  // Copies the planes; the picture appears at file, complete, later. Waits
  // while a few pictures are already queued, so memory stays bounded.
  void submit(std::filesystem::path file, const PrintedImage& image);

 private:
  struct Job {
    std::filesystem::path file;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{nullptr, &std::fclose};  // the .tmp
    PrintedImage image;  // planes point into the job's own copies
    std::vector<std::vector<uint8_t>> planes;
  };
  void run();

  std::function<void(const std::string&)> report_;
  std::mutex mutex_;
  std::condition_variable wake_, room_;
  std::deque<Job> queue_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace k72emu
