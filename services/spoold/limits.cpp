// What a client's document may hold of the service: its port only while its
// data moves (a document the printer waits on for too long is cancelled),
// and its user's spool data up to the user's quota.
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <string>

#include "k72/clock.h"
#include "k72/strings.h"
#include "service.h"

namespace k72::spoold {

bool limited_user(uid_t uid) { return uid != 0 && uid != ::geteuid(); }

bool Service::idle(const Job& job) const {
  // Only a document its client keeps open while it holds the port counts:
  // the printer waits on that client. A port that refuses data, or a
  // transfer still under way, is not the client's idleness.
  return job.held_by_client() && job.printing && !job.deleting && !job.error && job.transfers == 0 &&
         (job.direct || job.awaiting_data);
}

void Service::watch_idle_documents() {
  std::unique_lock lock(lock_);
  const uint64_t limit = settings_.idle_timeout_ms;
  while (!stopping_) {
    const uint64_t now = k72::platform_ms();
    uint64_t wait = std::numeric_limits<uint64_t>::max();
    std::shared_ptr<Job> due;
    for (auto& [id, job] : jobs_) {
      if (!idle(*job)) continue;
      const uint64_t deadline = job->idle_since_ms + limit;
      if (deadline <= now) {
        due = job;
        break;
      }
      wait = std::min(wait, deadline - now);
    }
    if (due) {
      end_idle_document(due, lock);
      continue;
    }
    // Every change of a job wakes the watch; the next deadline otherwise.
    if (wait == std::numeric_limits<uint64_t>::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_for(lock, k72::real_duration(wait));
    }
  }
}

void Service::end_idle_document(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock) {
  const uint64_t seconds = settings_.idle_timeout_ms / 1000;
  std::fprintf(stderr, "k72spoold: job %u of %s cancelled: its document wrote nothing for %llu s\n", job->id,
               k72::to_utf8(job->user).c_str(), static_cast<unsigned long long>(seconds));
  job->deleting = true;
  job->status_text = u"cancelled: the document wrote nothing for " +
                     k72::to_utf16(std::to_string(seconds)) + u" s";
  if (job->direct) {
    // Its client is not calling: the port is given back here; the client's
    // next call finds the document cancelled.
    end_direct(job, lock);
    finish_job(job);
  } else {
    // The despooler sees the cancel and gives the port back.
    changed_.notify_all();
  }
}

uint64_t Service::spooled_bytes(uid_t uid) const {
  uint64_t total = 0;
  for (auto& [id, job] : jobs_)
    if (job->uid == uid && !job->direct) total += job->size + job->incoming;
  return total;
}

uint32_t Service::check_quota(uid_t uid, uint64_t more) const {
  const uint64_t quota = settings_.user_quota_bytes;
  if (quota == 0 || !limited_user(uid)) return ERROR_SUCCESS;
  const uint64_t held = spooled_bytes(uid);
  // A new document needs room for at least one byte.
  if (held >= quota || more > quota - held) return ERROR_NOT_ENOUGH_QUOTA;
  return ERROR_SUCCESS;
}

}  // namespace k72::spoold
