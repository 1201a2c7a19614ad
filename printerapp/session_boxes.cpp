/*
 * Holds the thread that serves message boxes inside handle() until a web answer, the end of the
 * job or a timeout releases it. job_started() and job_ended() keep the table of running jobs that
 * a box is matched against; pending() and answer() are the web side's view of the same wait. One
 * mutex guards both maps.
 */
#include "session_boxes.h"

#include "app.h"
#include "k72/clock.h"
#include "k72/strings.h"
#include "win/winuser.h"

namespace k72app {

const char* button_label(DWORD id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "?";
  }
}

bool SessionBoxes::start(std::string* error) {
  agent_ = k72::session::Agent::listen(kAppSession, error);
  if (!agent_) return false;
  thread_ = std::thread([this] { agent_->serve([this](const k72::session::Message& m) { return handle(m); }); });
  return true;
}

// The jobs go first: a wait in handle() ends once its queue has left jobs_, so the serving thread
// can come back and be joined. The agent is freed last because that thread uses it. Without an
// agent this does nothing, so the destructor may follow an earlier stop().
void SessionBoxes::stop() {
  if (!agent_) return;
  {
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }
  answered_.notify_all();
  agent_->stop();
  if (thread_.joinable()) thread_.join();
  agent_.reset();
}

void SessionBoxes::job_started(const std::u16string& queue, pappl_job_t* job) {
  std::lock_guard lock(mutex_);
  jobs_[queue] = job;
}

void SessionBoxes::job_ended(const std::u16string& queue) {
  {
    std::lock_guard lock(mutex_);
    jobs_.erase(queue);
  }
  answered_.notify_all();
}

std::optional<PendingBox> SessionBoxes::pending(const std::u16string& queue) const {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(queue);
  if (it == waiting_.end()) return std::nullopt;
  return it->second->box;
}

// The id must match too: if box 3 timed out and box 4 now waits on the queue, a late click for 3
// returns false instead of answering 4.
bool SessionBoxes::answer(const std::u16string& queue, uint64_t box, DWORD button) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(queue);
  if (it == waiting_.end() || it->second->box.id != box) return false;
  bool known = false;
  for (DWORD b : it->second->box.buttons) known = known || b == button;
  if (!known) return false;
  it->second->answer = button;
  answered_.notify_all();
  return true;
}

std::optional<DWORD> SessionBoxes::handle(const k72::session::Message& m) {
  // The driver's text starts with the printer's name and a blank line.
  std::u16string queue;
  pappl_job_t* job = nullptr;
  auto waiting = std::make_shared<Waiting>();
  {
    std::unique_lock lock(mutex_);
    for (const auto& [q, j] : jobs_) {
      // With queue "K72", the text "K72\n\nInsert" matches and "Insert" starts at 3 + 2; the blank
      // line keeps a queue "K7" from matching. A queue whose box still waits is passed over, so a
      // second box gets its default button.
      if (m.text.rfind(q + u"\n\n", 0) == 0 && !waiting_.count(q)) {
        queue = q;
        job = j;
      }
    }
    if (!job) return k72::session::default_button(m.style);
    waiting->box.id = next_id_++;
    waiting->box.title = k72::to_utf8(m.title);
    waiting->box.text = k72::to_utf8(m.text.substr(queue.size() + 2));
    waiting->box.buttons = k72::session::style_buttons(m.style);
    waiting_[queue] = waiting;
  }
  const bool disc = waiting->box.text.find("Media") != std::string::npos;
  papplJobSetMessage(job, "%s", waiting->box.text.c_str());
  app().monitor.set_job_reasons(queue, disc ? PAPPL_PREASON_MEDIA_NEEDED : PAPPL_PREASON_OTHER);

  const uint64_t until = k72::platform_ms() + kBoxAnswerMs;
  std::optional<DWORD> answer;
  bool ended = false, timed_out = false;
  {
    std::unique_lock lock(mutex_);
    while (!waiting->answer) {
      if (!jobs_.count(queue) || papplJobIsCanceled(job)) {
        ended = true;
        break;
      }
      if (k72::platform_ms() >= until) {
        timed_out = true;
        break;
      }
      // Cancelling a job does not signal answered_, so the wait wakes at least every 100 ms to
      // look at the job and the clock.
      answered_.wait_for(lock, std::chrono::milliseconds(100));
    }
    answer = waiting->answer;
    waiting_.erase(queue);
  }
  app().monitor.set_job_reasons(queue, PAPPL_PREASON_NONE);
  if (timed_out) {
    papplJobSetMessage(job, "Nobody answered \"%s\": the job is cancelled.", waiting->box.text.c_str());
    papplJobCancel(job);
  }
  if (answer) return answer;
  // A job that is cancelled or gone answers Cancel where the box has it.
  (void)ended;
  // Also reached after a timeout; a box with only OK falls through to its default button.
  for (DWORD b : waiting->box.buttons)
    if (b == IDCANCEL) return IDCANCEL;
  return k72::session::default_button(m.style);
}

}  // namespace k72app
