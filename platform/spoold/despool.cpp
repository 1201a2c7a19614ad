// One despooler thread per queue: takes the queue's jobs in order and
// writes each to the port (or to its output file), streaming a job that is
// still being spooled.
#include <fcntl.h>
#include <unistd.h>

#include "k72/clock.h"
#include "k72/strings.h"
#include "service.h"
#include "win/winspool.h"

namespace k72::spoold {
namespace {

// Platform milliseconds between tries when the port refuses data.
constexpr uint64_t kRetryMs = 1000;
constexpr size_t kChunk = 64 * 1024;

}  // namespace

void Service::start_despooler(Printer& p) {
  p.despooler = std::thread([this, name = p.rec.name] { despool(name); });
}

void Service::despool(std::u16string name) {
  std::unique_lock lock(lock_);
  auto key = k72::fold_case(name);
  for (;;) {
    auto it = printers_.find(key);
    if (stopping_ || it == printers_.end() || it->second->removed) return;
    Printer& p = *it->second;
    std::shared_ptr<Job> job;
    bool held = (p.rec.status & PRINTER_STATUS_PAUSED) || (p.rec.attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
    if (!held) {
      for (uint32_t id : p.queue) {
        auto j = find_job(id);
        if (!j || j->direct || j->active || j->paused || j->blocked || j->awaiting_eject || j->deleting) continue;
        if (j->spooling && (p.rec.attributes & PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST)) continue;
        job = j;
        break;
      }
    }
    if (!job) {
      changed_.wait(lock);
      continue;
    }
    std::shared_ptr<Channel> channel = job->output_path.empty() ? channel_for(p.rec) : nullptr;
    despool_job(job, channel, lock);
  }
}

bool Service::despool_job(const std::shared_ptr<Job>& job, const std::shared_ptr<Channel>& channel,
                          std::unique_lock<std::mutex>& lock) {
  job->active = true;
  const std::u16string printer = job->printer, document = job->document, datatype = job->datatype;
  const uint32_t id = job->id;
  auto wait_retry = [&] {
    changed_.wait_for(lock, k72::real_duration(kRetryMs), [&] { return stopping_ || job->deleting; });
  };
  auto give_up = [&] { return stopping_ || job->deleting; };

  lock.unlock();
  bool have_port = false;
  if (channel) {
    if (!channel->acquire(&stop_flag_)) {
      lock.lock();
      job->active = false;
      return false;
    }
    for (;;) {
      if (channel->start_doc(printer, id, document, datatype)) {
        have_port = true;
        break;
      }
      lock.lock();
      job->error = true;
      wait_retry();
      bool stop = give_up();
      lock.unlock();
      if (stop) break;
    }
  }
  int fd = ::open(spool_file(id).c_str(), O_RDONLY | O_CLOEXEC);
  lock.lock();
  bool ok = (have_port || !channel) && fd >= 0 && !give_up();
  job->error = fd < 0;
  job->printing = ok;
  lock.unlock();

  std::vector<uint8_t> buf(kChunk);
  uint64_t offset = 0;
  bool complete = false;
  while (ok) {
    lock.lock();
    changed_.wait(lock, [&] {
      return give_up() || job->restart || (!job->paused && (job->size > offset || !job->spooling));
    });
    if (give_up()) {
      lock.unlock();
      break;
    }
    if (job->restart) {
      job->restart = false;
      job->sent = offset = 0;
      lock.unlock();
      continue;
    }
    if (!job->spooling && offset >= job->size) {
      complete = true;
      lock.unlock();
      break;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(job->size - offset, buf.size()));
    lock.unlock();
    ssize_t got = ::pread(fd, buf.data(), want, static_cast<off_t>(offset));
    if (got <= 0) {  // the spool file was cut short under us
      lock.lock();
      job->error = true;
      lock.unlock();
      break;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(got)) {
      uint32_t n = 0;
      bool wrote;
      if (channel) {
        wrote = channel->write(buf.data() + done, static_cast<uint32_t>(got - done), &n);
      } else {
        ssize_t k = ::write(job->output_fd, buf.data() + done, got - done);
        wrote = k > 0;
        n = k > 0 ? static_cast<uint32_t>(k) : 0;
      }
      done += n;
      lock.lock();
      job->sent = offset + done;
      job->error = !wrote && n == 0;
      if (job->error) wait_retry();
      bool stop = give_up();
      lock.unlock();
      if (stop) break;
      if (!channel && !wrote) break;  // an output file that refuses data: try again later
    }
    offset += done;
    if (!channel && done < static_cast<size_t>(got)) {
      lock.lock();
      job->error = true;
      lock.unlock();
      break;
    }
  }
  if (fd >= 0) ::close(fd);
  if (have_port) {
    channel->end_doc();  // a language monitor reports the job's end from here
    channel->release();
  } else if (channel) {
    channel->release();
  }

  lock.lock();
  job->active = false;
  job->printing = false;
  if (job->deleting) {
    finish_job(job);
  } else if (complete) {
    if (channel && !channel->monitor().empty() && !job->ejected) {
      job->awaiting_eject = true;  // completed when the monitor reports the last page ejected
      save_job(*job);
    } else {
      finish_job(job);
    }
  } else if (job->error && !stopping_) {
    // Could not read its own data: the job cannot print.
    job->blocked = true;
  }
  // Stopping: the job stays queued and prints from its start next time.
  return complete;
}

}  // namespace k72::spoold
