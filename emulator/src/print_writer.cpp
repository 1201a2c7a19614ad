/*
 * Turns submitted images into PNG files on one worker thread. submit() opens the .tmp file, copies
 * the planes and queues a job; run() takes the jobs in order, encodes them without holding the
 * lock and renames the finished files. queue_ and stop_ are shared under mutex_: wake_ announces
 * work or the stop, and room_ tells a waiting submit() that a place is free.
 */
#include "print_writer.h"

#include "render_png.h"

namespace k72emu {

namespace {
constexpr std::size_t kMaxQueued = 4;
}

PrintWriter::PrintWriter(std::function<void(const std::string&)> report)
    : report_(std::move(report)), thread_([this] { run(); }) {}

PrintWriter::~PrintWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PrintWriter::submit(std::filesystem::path file, const PrintedImage& image) {
  Job job;
  job.file = std::move(file);
  std::filesystem::path tmp = job.file;
  tmp += ".tmp";
  job.out.reset(std::fopen(tmp.c_str(), "wb"));
  if (!job.out) {
    report_("could not write " + job.file.string() + ": cannot create the file");
    return;
  }
  job.image = image;
  job.planes.reserve(image.planes.size());
  const std::size_t plane_bytes = static_cast<std::size_t>(kRasterWidth) * kRasterHeight;
  for (std::size_t p = 0; p < image.planes.size(); ++p) {
    if (!image.planes[p]) continue;
    job.planes.emplace_back(image.planes[p], image.planes[p] + plane_bytes);
    // Moving the job later moves the vectors but not their heap buffers, so this pointer stays
    // good in the queue and in run().
    job.image.planes[p] = job.planes.back().data();
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void PrintWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left to write
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    room_.notify_one();
    std::string error;
    std::filesystem::path tmp = job.file;
    tmp += ".tmp";
    bool ok = encode_print_png(job.out.get(), job.image, &error);
    // Closing flushes the last buffered bytes, so a full disk may show only here. release() keeps
    // the job from closing the file twice.
    if (std::fclose(job.out.release()) != 0 && ok) {
      ok = false;
      error = "cannot write the file";
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, job.file, ec);
    if (ok && ec) {
      ok = false;
      error = ec.message();
    }
    if (!ok) {
      std::filesystem::remove(tmp, ec);
      report_("could not write " + job.file.string() + ": " + error);
    }
    // Frees the plane copies before the lock is taken again.
    job = Job{};
    lock.lock();
  }
}

}  // namespace k72emu
