// The spooler's path to one port: straight to the built-in port monitor, or
// through the language monitor the queue names. One document at a time
// holds the channel; reads may come at any time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "win/windows.h"
#include "win/winsplp.h"

namespace k72::spoold {

// The folder shared objects are found in: $K72_BUILD_DIR/lib, else the
// lib folder beside the folder of this program.
std::string library_dir();

class Channel {
 public:
  Channel(std::u16string port, std::u16string monitor) : port_(std::move(port)), monitor_(std::move(monitor)) {}
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  const std::u16string& port() const { return port_; }
  const std::u16string& monitor() const { return monitor_; }

  // Waits until no other document holds the channel, then takes it for a
  // document of user holder; gives up (false) once *cancel turns true.
  bool acquire(const std::atomic<bool>* cancel, uid_t holder);
  void release();
  // The user whose document holds the channel now, if any.
  std::optional<uid_t> holder();

  // The port calls; failures leave the reason in the last error. The port
  // is opened at first use.
  bool start_doc(const std::u16string& printer, uint32_t job_id, const std::u16string& document,
                 const std::u16string& datatype);
  bool write(const uint8_t* data, uint32_t size, uint32_t* written);
  bool read(uint8_t* data, uint32_t size, uint32_t* got);
  bool end_doc();
  void close();

 private:
  bool ensure_open(const std::u16string& printer);

  std::u16string port_, monitor_;
  std::mutex lock_;
  std::condition_variable free_;
  bool busy_ = false;
  uid_t holder_ = 0;
  std::mutex open_lock_;
  const MONITOR* fn_ = nullptr;
  HANDLE handle_ = nullptr;
};

}  // namespace k72::spoold
