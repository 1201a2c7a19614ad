// The printer application's session agent: the driver's message boxes
// during the application's jobs come here (the application serves the
// console session while it runs). A box of a queue with a running job
// shows as the job's message and a printer state reason (media-needed for
// the disc prompts, other otherwise) and waits for one of its buttons from
// the web interface; nobody answering within kBoxAnswerMs cancels the job.
// Boxes for other queues get their default button.
#pragma once

#include <pappl/pappl.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "k72/session.h"

namespace k72app {

constexpr uint64_t kBoxAnswerMs = 10 * 60 * 1000;  // platform ms
// The session the application's agent serves.
constexpr DWORD kAppSession = 0;

struct PendingBox {
  uint64_t id = 0;
  std::string title, text;
  std::vector<DWORD> buttons;
};

class SessionBoxes {
 public:
  ~SessionBoxes() { stop(); }
  // False (with the reason) when another agent serves the session.
  bool start(std::string* error);
  void stop();
  // The queue's job, while it runs.
  void job_started(const std::u16string& queue, pappl_job_t* job);
  void job_ended(const std::u16string& queue);
  std::optional<PendingBox> pending(const std::u16string& queue) const;
  // True when the box is still waiting and the button is one of its own.
  bool answer(const std::u16string& queue, uint64_t box, DWORD button);

 private:
  struct Waiting {
    PendingBox box;
    std::optional<DWORD> answer;
  };
  std::optional<DWORD> handle(const k72::session::Message& m);

  std::unique_ptr<k72::session::Agent> agent_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  uint64_t next_id_ = 1;
  std::map<std::u16string, pappl_job_t*> jobs_;
  std::map<std::u16string, std::shared_ptr<Waiting>> waiting_;
};

// Label of a message box button.
const char* button_label(DWORD id);

}  // namespace k72app
