// The window table, the per-thread message queues (sent and posted
// messages, timers) and the message loop calls.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "k72/clock.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui::detail {
namespace {

// Gives each thread a message queue and each window a table entry, and moves messages between
// them. A message sent within the calling thread is dispatched at once; one for another thread
// waits in that thread's queue while the sender blocks, still answering what is sent to it. Posted
// messages, the quit flag and timers are collected by get_message, which the modal loop, pump and
// the exported get, peek and wait calls share. One mutex guards the table and one guards each
// queue; the table's may be taken while a queue's is held, never the other way round.
struct Queue;

// Lives on the sender's stack, and the receiving queue holds only a pointer. The sender's queue
// mutex guards result and done.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<Queue> sender;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  uint64_t interval;
  uint64_t due;
  TIMERPROC proc;
};

// m guards the message lists, the timers, the quit pair and alive. thread is set before the queue
// enters the table and stays fixed.
struct Queue {
  DWORD thread = 0;
  std::mutex m;
  std::condition_variable cv;
  std::deque<SentMessage*> sent;
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  bool quit = false;
  int quit_code = 0;
  bool alive = true;
};

struct Table {
  std::mutex m;
  std::map<uintptr_t, WindowPtr> windows;
  std::map<DWORD, std::shared_ptr<Queue>> queues;
  // Handles run 0x10010, 0x10014, 0x10018 and so on. A value is not handed out again, so a stale
  // handle fails its lookup instead of reaching a newer window.
  uintptr_t next = 0x10010;
  UINT_PTR next_timer = 0x7000;
};

Table& table() {
  static Table* t = new Table;  // lives to the very end: threads may post while statics go
  return *t;
}

// Runs on the receiving thread. The notify stays under the lock because, once the lock is free,
// the sender can see done and return, which ends the life of *s.
void finish(SentMessage* s, LRESULT result) {
  std::lock_guard lock(s->sender->m);
  s->result = result;
  s->done = true;
  s->sender->cv.notify_all();
}

// The queue of the calling thread; it goes away with the thread, answering
// whatever was sent to it and not taken.
struct QueueHolder {
  std::shared_ptr<Queue> q;
  ~QueueHolder() {
    if (!q) return;
    {
      // Leaves the table first, so no new sender finds the queue; a thread already holding a
      // pointer to it is turned away by alive.
      std::lock_guard lock(table().m);
      table().queues.erase(q->thread);
    }
    std::deque<SentMessage*> pending;
    {
      std::lock_guard lock(q->m);
      q->alive = false;
      // Swapped under the lock that clears alive: a message is either in this batch and answered
      // with 0, or refused by send, so no sender is left waiting.
      pending.swap(q->sent);
    }
    for (SentMessage* s : pending) finish(s, 0);
  }
};

// Creates and registers the queue on a thread's first call. Until then queue_of gives other
// threads null for it.
std::shared_ptr<Queue> my_queue() {
  thread_local QueueHolder holder;
  if (!holder.q) {
    holder.q = std::make_shared<Queue>();
    holder.q->thread = GetCurrentThreadId();
    std::lock_guard lock(table().m);
    table().queues[holder.q->thread] = holder.q;
  }
  return holder.q;
}

std::shared_ptr<Queue> queue_of(DWORD thread) {
  if (thread == GetCurrentThreadId()) return my_queue();
  std::lock_guard lock(table().m);
  auto it = table().queues.find(thread);
  return it == table().queues.end() ? nullptr : it->second;
}

// Takes the messages other threads sent to this one.
void process_sent(const std::shared_ptr<Queue>& q) {
  for (;;) {
    SentMessage* s = nullptr;
    {
      std::lock_guard lock(q->m);
      if (q->sent.empty()) return;
      s = q->sent.front();
      // Removed before it runs, since its handler may send or fetch messages and come back here.
      // No lock is held during the dispatch for the same reason.
      q->sent.pop_front();
    }
    WindowPtr w = find(s->hwnd);
    finish(s, w ? dispatch(w, s->msg, s->wp, s->lp) : 0);
  }
}

// A window filter also lets descendants through, but not thread messages, whose hwnd is null. A
// range of 0 to 0 means no range; otherwise both ends are included.
bool matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter && m.hwnd != filter && !is_descendant(m.hwnd, filter)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

MSG make_msg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  return m;
}

bool post_to_queue(const std::shared_ptr<Queue>& q, const MSG& m) {
  if (!q) return false;
  {
    std::lock_guard lock(q->m);
    if (!q->alive) return false;
    q->posted.push_back(m);
  }
  q->cv.notify_all();
  return true;
}

}  // namespace

WindowPtr find(HWND hwnd) {
  std::lock_guard lock(table().m);
  auto it = table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == table().windows.end() ? nullptr : it->second;
}

WindowPtr create_window(Kind kind, HWND parent) {
  auto w = std::make_shared<Window>();
  w->kind = kind;
  w->thread = GetCurrentThreadId();
  w->parent = parent;
  // Called before the lock below, as my_queue takes the same non-recursive mutex. It gives the
  // owner a queue before another thread can find the window.
  my_queue();
  std::lock_guard lock(table().m);
  uintptr_t value = table().next;
  table().next += 4;
  w->hwnd = reinterpret_cast<HWND>(value);
  table().windows[value] = w;
  return w;
}

void forget_window(HWND hwnd) {
  std::lock_guard lock(table().m);
  table().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

std::vector<WindowPtr> windows_of_thread(DWORD thread) {
  std::vector<WindowPtr> out;
  std::lock_guard lock(table().m);
  for (auto& [k, w] : table().windows)
    if (w->thread == thread) out.push_back(w);
  return out;
}

std::vector<WindowPtr> all_windows() {
  std::vector<WindowPtr> out;
  std::lock_guard lock(table().m);
  for (auto& [k, w] : table().windows) out.push_back(w);
  return out;
}

HWND top_level_of(HWND hwnd) {
  std::lock_guard lock(table().m);
  for (;;) {
    auto it = table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == table().windows.end()) return nullptr;
    if (!it->second->parent) return hwnd;
    hwnd = it->second->parent;
  }
}

// A window is not its own descendant. The walk searches the map directly because find would lock
// the table mutex a second time.
bool is_descendant(HWND hwnd, HWND ancestor) {
  std::lock_guard lock(table().m);
  for (;;) {
    auto it = table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == table().windows.end() || !it->second->parent) return false;
    if (it->second->parent == ancestor) return true;
    hwnd = it->second->parent;
  }
}

LRESULT dispatch(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp) {
  w->dirty = true;
  // lp points to a function object on the caller's stack, so this message must be sent and not
  // posted.
  if (msg == kCallMessage) {
    (*reinterpret_cast<std::function<void()>*>(lp))();
    return 0;
  }
  if (msg == kInputMessage) {
    run_input(w->hwnd, lp);
    return 0;
  }
  LRESULT r = w->kind == Kind::Dialog ? dialog_proc(w, msg, wp, lp)
              : w->kind == Kind::ListView ? listview_proc(*w, msg, wp, lp)
                                          : control_proc(*w, msg, wp, lp);
  w->dirty = true;
  return r;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowPtr w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread == GetCurrentThreadId()) return dispatch(w, msg, wp, lp);
  std::shared_ptr<Queue> target = queue_of(w->thread);
  if (!target) return 0;
  std::shared_ptr<Queue> me = my_queue();
  SentMessage s{hwnd, msg, wp, lp, 0, false, me};
  {
    std::lock_guard lock(target->m);
    if (!target->alive) return 0;
    target->sent.push_back(&s);
  }
  target->cv.notify_all();
  std::unique_lock lock(me->m);
  // Answering incoming messages while waiting keeps two threads that send to each other from
  // blocking forever. The lock is released around process_sent, which takes it itself.
  while (!s.done) {
    if (!me->sent.empty()) {
      lock.unlock();
      process_sent(me);
      lock.lock();
      continue;
    }
    me->cv.wait(lock);
  }
  return s.result;
}

bool on_owner(HWND hwnd, const std::function<void(Window&)>& f) {
  WindowPtr w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->thread == GetCurrentThreadId()) {
    f(*w);
    w->dirty = true;
    return true;
  }
  bool ran = false;
  std::function<void()> call = [&] {
    // Looked up again because the window may be forgotten before its owner gets to the call; ran
    // then stays false.
    if (WindowPtr again = find(hwnd)) {
      f(*again);
      ran = true;
    }
  };
  send(hwnd, kCallMessage, 0, reinterpret_cast<LPARAM>(&call));
  return ran;
}

void post_to(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowPtr w = find(hwnd);
  if (w) post_to_queue(queue_of(w->thread), make_msg(hwnd, msg, wp, lp));
}

// Order of service: sent messages, matching posted ones, quit, then the earliest due timer. Quit
// ignores both filters. With remove false, the item stays for the next call; with wait true, the
// function returns only once it has a message.
bool get_message(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool wait) {
  std::shared_ptr<Queue> q = my_queue();
  for (;;) {
    process_sent(q);
    std::unique_lock lock(q->m);
    // Something may have been sent between the end of process_sent and this lock; it still goes
    // ahead of posted messages.
    if (!q->sent.empty()) continue;
    auto it = std::find_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return matches(m, filter, lo, hi); });
    if (it != q->posted.end()) {
      *out = *it;
      if (remove) q->posted.erase(it);
      return true;
    }
    if (q->quit) {
      *out = make_msg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0);
      if (remove) q->quit = false;
      return true;
    }
    uint64_t now = platform_ms();
    Timer* next = nullptr;
    for (Timer& t : q->timers) {
      if (filter && t.hwnd != filter && !is_descendant(t.hwnd, filter)) continue;
      if (!next || t.due < next->due) next = &t;
    }
    if (next && next->due <= now && (lo == 0 || (WM_TIMER >= lo && WM_TIMER <= hi))) {
      *out = make_msg(next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc));
      // Counted from now, so missed ticks do not pile up: a 10 ms timer due at 100 and collected
      // at 135 gives one message and is next due at 145.
      if (remove) next->due = now + next->interval;
      return true;
    }
    if (!wait) return false;
    lock.unlock();
    sync_backend();
    lock.lock();
    auto ready = [&] { return !q->sent.empty() || !q->posted.empty() || q->quit; };
    if (ready()) continue;
    if (next) {
      q->cv.wait_for(lock, real_duration(next->due - now), ready);
    } else {
      q->cv.wait(lock, ready);
    }
  }
}

// Finds the queue through the window's table entry, so it has to run before forget_window.
void kill_timers_of(HWND hwnd) {
  WindowPtr w = find(hwnd);
  if (!w) return;
  std::shared_ptr<Queue> q = queue_of(w->thread);
  if (!q) return;
  std::lock_guard lock(q->m);
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

INT_PTR run_modal(HWND dialog) {
  for (;;) {
    WindowPtr d = find(dialog);
    if (!d || d->ended) break;
    MSG m;
    get_message(&m, nullptr, 0, 0, true, true);
    if (m.message == WM_QUIT) {
      // Raises quit again, since get_message has cleared it and the loop outside this one must end
      // too.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (!IsDialogMessageW(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  WindowPtr d = find(dialog);
  return d ? d->end_result : -1;
}

}  // namespace k72::ui::detail

using namespace k72::ui::detail;

int k72::ui::pump(int max) {
  int n = 0;
  MSG m;
  // The limit bounds the loop even if handlers keep posting. Sent messages are answered inside
  // get_message and are not counted.
  while (n < max && get_message(&m, nullptr, 0, 0, true, false)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    DispatchMessageW(&m);
    ++n;
  }
  sync_backend();
  return n;
}

extern "C" {

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return send(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
  WindowPtr w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return post_to_queue(queue_of(w->thread), make_msg(hWnd, Msg, wParam, lParam)) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!post_to_queue(queue_of(idThread), make_msg(nullptr, Msg, wParam, lParam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  auto q = my_queue();
  {
    std::lock_guard lock(q->m);
    // A flag and not a queued message, so messages already posted are delivered first. A second
    // call replaces the exit code.
    q->quit = true;
    q->quit_code = nExitCode;
  }
  q->cv.notify_all();
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  get_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  return get_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  // Comes before the window checks, because a timer set without a window has a callback but a null
  // hwnd.
  if (m->message == WM_TIMER && m->lParam) {
    reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
    return 0;
  }
  if (!m->hwnd) return 0;
  WindowPtr w = find(m->hwnd);
  if (!w || w->thread != GetCurrentThreadId()) return 0;
  return dispatch(w, m->message, m->wParam, m->lParam);
}

BOOL WINAPI WaitMessage() {
  MSG m;
  get_message(&m, nullptr, 0, 0, false, true);
  return TRUE;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  DWORD thread = GetCurrentThreadId();
  if (hWnd) {
    WindowPtr w = find(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    thread = w->thread;
  }
  std::shared_ptr<Queue> q = queue_of(thread);
  if (!q) return 0;
  uint64_t interval = std::max<UINT>(uElapse, 10);  // the shortest timer a desktop gives
  UINT_PTR id = nIDEvent;
  {
    std::lock_guard lock(q->m);
    if (!hWnd) {
      std::lock_guard tl(table().m);
      id = table().next_timer++;
    }
    // Setting the same window and id again replaces the timer: id 5 at 200 ms and then at 500 ms
    // leaves one timer of 500 ms.
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    q->timers.push_back(Timer{hWnd, id, interval, k72::platform_ms() + interval, lpTimerFunc});
  }
  q->cv.notify_all();
  // Zero would read as failure, so a window timer with id 0 reports 1.
  return hWnd && id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  DWORD thread = GetCurrentThreadId();
  if (hWnd) {
    WindowPtr w = find(hWnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = w->thread;
  }
  std::shared_ptr<Queue> q = queue_of(thread);
  if (!q) return FALSE;
  std::lock_guard lock(q->m);
  // Timer messages are built when fetched and not queued, so a removed timer leaves none behind.
  size_t n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
  return n ? TRUE : FALSE;
}

}  // extern "C"
