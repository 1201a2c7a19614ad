// Byte-level helpers of the session agent protocol (k72/session.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "k72/session.h"

namespace k72::session::wire {

inline constexpr char kRequestMagic[4] = {'K', '7', '2', 'M'};
inline constexpr char kAnswerMagic[4] = {'K', '7', '2', 'A'};
inline constexpr char kStartMagic[4] = {'K', '7', '2', 'S'};
inline constexpr char kStartAnswerMagic[4] = {'K', '7', '2', 'P'};
inline constexpr size_t kStartAnswerSize = 12;
// Magic, version, style, timeout, wait, title bytes, text bytes.
inline constexpr size_t kRequestHeaderSize = 7 * 4;
inline constexpr size_t kAnswerSize = 8;

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_text(std::vector<uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}
inline std::u16string get_text(const uint8_t* p, size_t bytes) {
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes; i += 2) s.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
  return s;
}

// Whole reads and writes on a blocking socket; false at EOF or error.
bool read_all(int fd, void* buffer, size_t size);
bool write_all(int fd, const void* buffer, size_t size);

// A connected client socket to the session's agent, or -1 (errno set).
int connect_agent(DWORD session);

// Reads the rest of a start request (its magic has been read), runs it
// through starter and answers.
void serve_start(int fd, DWORD session, uid_t sender, const StartHandler& starter);

}  // namespace k72::session::wire
