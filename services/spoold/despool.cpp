// One despooler thread per queue: takes the queue's jobs in order and
// writes each to the port (or to its output file), streaming a job that is
// still being spooled.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "k72/clock.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72/unique_fd.h"
#include "datatypes.h"
#include "document_output.h"
#include "settings_store.h"
#include "service.h"
#include "spool_files.h"
#include "win/winspool.h"

namespace k72::spoold {
namespace {

// Platform milliseconds between tries when the port refuses data.
constexpr uint64_t kRetryMs = 1000;
constexpr size_t kChunk = 64 * 1024;

}  // namespace

std::vector<spooler::DataOverlayValue> Service::job_printer_data(const Job& job) {
  // Into a file or to the printer, by this job's own output name (what its
  // document event noted); a job to a queue on a file port goes into that file.
  DWORD file_out = 0;
  if (!job.output_path.empty()) {
    file_out = output_is_file(k72::to_utf16(job.output_path).c_str());
  } else if (Printer* p = find_printer(job.printer)) {
    auto port = ports_.find(k72::fold_case(p->rec.port));
    file_out = port != ports_.end() && port->second.kind == u"file" ? 1 : 0;
  }
  spooler::DataOverlayValue v;
  v.name = SV_FILE_OUT;
  v.type = REG_DWORD;
  v.data.resize(sizeof file_out);
  std::memcpy(v.data.data(), &file_out, sizeof file_out);
  return {std::move(v)};
}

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
        if (!j || j->direct || j->active || j->paused || j->blocked || j->interrupted || j->awaiting_eject ||
            j->deleting)
          continue;
        // A job still being spooled waits when its queue prints complete
        // jobs only, or when its data type is processed whole.
        if (j->spooling &&
            ((p.rec.attributes & PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST) || !streams_while_spooling(j->datatype)))
          continue;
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

// Writes bytes of a job to its port (or output file), trying again while the
// port refuses data. False when the job is cancelled, the service stops, or
// an output file refuses data.
bool Service::send(const std::shared_ptr<Job>& job, Channel* channel, const uint8_t* data, size_t size,
                   std::unique_lock<std::mutex>& lock) {
  size_t done = 0;
  while (done < size) {
    lock.lock();
    ++job->transfers;  // a port still taking data: the document is not idle
    lock.unlock();
    uint32_t n = 0;
    bool wrote;
    if (channel) {
      wrote = channel->write(data + done, static_cast<uint32_t>(std::min<size_t>(size - done, UINT32_MAX)), &n);
    } else {
      ssize_t k = ::write(job->output_fd, data + done, size - done);
      wrote = k > 0;
      n = k > 0 ? static_cast<uint32_t>(k) : 0;
    }
    done += n;
    lock.lock();
    --job->transfers;
    job->sent += n;
    if (n > 0) job->idle_since_ms = k72::platform_ms();
    job->error = !wrote && n == 0;
    if (n > 0 && channel && !job->started) {
      job->started = true;
      save_job(*job);  // from here a restart of the service does not resend it
    }
    if (job->error && channel)
      changed_.wait_for(lock, k72::real_duration(kRetryMs), [&] { return stopping_ || job->deleting; });
    bool stop = stopping_ || job->deleting || (job->error && !channel);
    lock.unlock();
    if (stop) return false;
  }
  return true;
}

bool Service::acquire_port(const std::shared_ptr<Job>& job, const DespoolJob& names, Channel& channel,
                           std::unique_lock<std::mutex>& lock, bool* started) {
  *started = false;
  if (!channel.acquire(&stop_flag_, job->uid)) return false;
  for (;;) {
    if (channel.start_doc(names.printer, names.id, names.document, names.datatype)) {
      *started = true;
      return true;
    }
    lock.lock();
    job->error = true;
    changed_.wait_for(lock, k72::real_duration(kRetryMs), [&] { return stopping_ || job->deleting; });
    bool stop = stopping_ || job->deleting;
    lock.unlock();
    if (stop) return true;
  }
}

uint32_t Service::play_job(const std::shared_ptr<Job>& job, DespoolJob& work, Channel* channel,
                           std::unique_lock<std::mutex>& lock) {
  work.write = [&](const uint8_t* data, size_t size) { return send(job, channel, data, size, lock); };
  work.read = [&](uint8_t* data, uint32_t size, uint32_t* got) {
    *got = 0;
    return channel && channel->read(data, size, got);
  };
  // A restart ends this run too; the job then plays again from its start.
  work.cancelled = [&] {
    std::lock_guard guard(*lock.mutex());
    return stopping_ || job->deleting || job->restart;
  };
  work.page_sent = [&] {
    std::lock_guard guard(*lock.mutex());
    job->pages_sent = job->pages_sent.value_or(0) + 1;
    save_job(*job);
  };
  // As the raw stream does: the job's growth is waited for, also while it
  // is paused; a cancel, a restart or the service's stop ends the wait.
  work.wait_spooled = [&](uint64_t have, uint64_t* size, bool* complete) {
    std::unique_lock relock(*lock.mutex());
    await_data(job, relock, [&] {
      return stopping_ || job->deleting || job->restart || (!job->paused && (job->size > have || !job->spooling));
    });
    *size = job->size;
    *complete = !job->spooling;
  };
  bool spooling = false;
  {
    std::lock_guard guard(*lock.mutex());
    job->pages_sent = 0;
    spooling = job->spooling;
  }
  if (!spooling) work.wait_spooled = nullptr;
  const DatatypeProcessor* processor = find_datatype(work.datatype);
  if (processor && (*processor)(work)) return 0;
  return work.error ? work.error : ERROR_GEN_FAILURE;
}

bool Service::stream_job(const std::shared_ptr<Job>& job, Channel* channel, int fd,
                         std::unique_lock<std::mutex>& lock) {
  auto give_up = [&] { return stopping_ || job->deleting; };
  std::vector<uint8_t> buf(kChunk);
  uint64_t offset = 0;
  for (;;) {
    lock.lock();
    await_data(job, lock, [&] {
      return give_up() || job->restart || (!job->paused && (job->size > offset || !job->spooling));
    });
    if (give_up()) {
      lock.unlock();
      return false;
    }
    if (job->restart) {
      job->restart = false;
      job->sent = offset = 0;
      lock.unlock();
      continue;
    }
    if (!job->spooling && offset >= job->size) {
      lock.unlock();
      return true;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(job->size - offset, buf.size()));
    lock.unlock();
    ssize_t got = ::pread(fd, buf.data(), want, static_cast<off_t>(offset));
    if (got <= 0) {  // the spool file was cut short under us
      lock.lock();
      job->error = true;
      lock.unlock();
      return false;
    }
    if (!send(job, channel, buf.data(), static_cast<size_t>(got), lock)) return false;
    offset += static_cast<uint64_t>(got);
  }
}

void Service::settle_job(const std::shared_ptr<Job>& job, Channel* channel, bool complete, uint32_t failure,
                         std::u16string reported) {
  job->active = false;
  job->printing = false;
  if ((failure || !reported.empty()) && job->restart && !job->deleting) {
    job->restart = false;
    failure = 0;
    reported.clear();
  }
  if (!reported.empty() && failure != ERROR_CANCELLED && !job->deleting && !stopping_) {
    // Not printed, whatever its pages' results said: it stays in error
    // with the driver's reason until it is cancelled.
    failure = 0;
    complete = false;
    job->error = true;
    job->status_text = u"printing failed: " + reported;
  }
  if (failure && !stopping_) {
    if (failure == ERROR_CANCELLED) {
      job->deleting = true;
    } else {
      job->error = true;
      job->status_text = u"printing failed: " + k72::to_utf16(k72::spooler::error_text(failure));
    }
  }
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
    // Its data or its output file failed: the job cannot print; it stays
    // listed with the error until it is cancelled.
    job->blocked = true;
  }
  // Stopping: the job stays queued and prints from its start next time.
}

bool Service::despool_job(const std::shared_ptr<Job>& job, const std::shared_ptr<Channel>& channel,
                          std::unique_lock<std::mutex>& lock) {
  job->active = true;
  job->sent = 0;
  // The job's names as they are now; the run does not take the lock for them.
  DespoolJob work;
  work.id = job->id;
  work.printer = job->printer;
  work.document = job->document;
  work.datatype = job->datatype;
  work.spool_file = spool_file(work.id);
  work.printer_data = job_printer_data(*job);
  const bool raw = is_raw_datatype(work.datatype);
  lock.unlock();

  // The port is held from here to the end of the run.
  bool have_port = false;
  if (channel && !acquire_port(job, work, *channel, lock, &have_port)) {
    lock.lock();
    job->active = false;
    return false;
  }
  k72::UniqueFd fd(open_spool_file(work.spool_file));
  lock.lock();
  bool ok = (have_port || !channel) && fd && !stopping_ && !job->deleting;
  job->error = !fd;
  job->printing = ok;
  job->idle_since_ms = k72::platform_ms();  // the port is this job's from here
  lock.unlock();
  changed_.notify_all();

  bool complete = false;
  uint32_t failure = 0;  // why a processor gave up
  if (ok && !raw) {
    failure = play_job(job, work, channel.get(), lock);
    complete = failure == 0;
  } else if (ok) {
    complete = stream_job(job, channel.get(), fd.get(), lock);
  }
  fd.reset();
  if (have_port) channel->end_doc();  // a language monitor reports the job's end from here
  if (channel) channel->release();

  lock.lock();
  settle_job(job, channel.get(), complete, failure, work.reported_failure);
  return complete;
}

}  // namespace k72::spoold
