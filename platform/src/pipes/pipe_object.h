// The kernel objects behind pipe handles: one connected end (client or
// server) that reads and writes whole messages on a SOCK_SEQPACKET socket.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "k72/handles.h"

namespace k72::pipes {

// Handshake byte the server sends a client when it takes or refuses it.
inline constexpr char kAccepted = 'A';
inline constexpr char kDenied = 'D';

// The socket and lock files of a pipe name; nullopt-free: an invalid name
// gives an empty path.
std::filesystem::path socket_path(std::u16string_view name);
// "\\.\pipe\NAME" (either slash, case folded prefix) to NAME; empty when the
// path is not a local pipe name or NAME is unusable as a file name.
std::u16string pipe_name(std::u16string_view path);

class PipeEnd : public KernelObject {
 public:
  BOOL read(void* buffer, DWORD size, DWORD* done, _OVERLAPPED* overlapped) override;
  BOOL write(const void* buffer, DWORD size, DWORD* done, _OVERLAPPED* overlapped) override;
  BOOL flush() override { return TRUE; }
  DWORD file_type() const override { return 3; /* FILE_TYPE_PIPE */ }

  // Whole message reads (PIPE_READMODE_MESSAGE) or byte reads.
  void set_message_mode(bool on) {
    std::lock_guard lock(mutex_);
    message_mode_ = on;
  }
  // Bytes of the current message not read yet (peek), and the message's
  // first bytes into buffer. False with the last error set on failure.
  bool peek(void* buffer, DWORD size, DWORD* read, DWORD* total, DWORD* left);

 protected:
  // The connected socket, or -1 (server not connected).
  int fd_ = -1;
  std::mutex mutex_;
  bool message_mode_ = false;
  // The rest of a message a short read left behind.
  std::vector<unsigned char> pending_;
  size_t pending_off_ = 0;

  // Reads the next whole message into pending_; false with the last error
  // set (ERROR_BROKEN_PIPE at the peer's close).
  bool fetch_message(bool wait);
};

class ClientEnd : public PipeEnd {
 public:
  explicit ClientEnd(int fd, bool message_mode) {
    fd_ = fd;
    message_mode_ = message_mode;
  }
  ~ClientEnd() override;
};

class ServerEnd : public PipeEnd {
 public:
  ~ServerEnd() override;
  // Takes the name; false with the last error set.
  bool create(std::u16string_view name, bool message_type, bool message_read, DWORD default_timeout);
  BOOL connect();
  BOOL disconnect();
  bool client_pid(ULONG* pid);
  void on_last_close() override { close_all(); }

 private:
  std::filesystem::path socket_;
  int lock_fd_ = -1;    // NAME.lock, held for the instance's life
  int listen_lock_ = -1;  // NAME.listen, held while waiting for a client
  int listen_fd_ = -1;
  pid_t client_pid_ = 0;
  bool message_type_ = false;
  std::mutex connect_mutex_;

  bool start_listening();
  void stop_listening();
  void close_all();
};

}  // namespace k72::pipes
