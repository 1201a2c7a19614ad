// The spooler's wire format: length-prefixed frames of little-endian fields,
// shared by the client calls and the k72spoold service.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k72::spool {

// Largest frame either side accepts; WritePrinter sends bigger buffers in
// several requests.
constexpr uint32_t kMaxFrame = 16u << 20;
constexpr uint32_t kMaxWriteChunk = 1u << 20;

class Writer {
 public:
  Writer& u32(uint32_t v);
  Writer& u64(uint64_t v);
  Writer& str(std::u16string_view s);
  // A null string travels as a distinct marker.
  Writer& opt(const std::optional<std::u16string>& s);
  Writer& opt(const char16_t* s);
  Writer& blob(std::span<const uint8_t> b);
  Writer& append(const Writer& other);
  const std::vector<uint8_t>& bytes() const { return buf_; }

 private:
  std::vector<uint8_t> buf_;
};

// Reads fields in order; a read past the end or a bad length marks the
// reader failed and yields empty values, so a malformed frame never reads
// outside its bytes.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  uint32_t u32();
  uint64_t u64();
  std::u16string str();
  std::optional<std::u16string> opt();
  std::vector<uint8_t> blob();
  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == data_.size(); }

 private:
  bool take(size_t n, const uint8_t** p);
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One frame out; pass_fd >= 0 travels beside it (SCM_RIGHTS).
bool send_frame(int fd, std::span<const uint8_t> payload, int pass_fd = -1);
// Bytes the frames still arriving on a group of connections may hold (the
// service keeps one per peer uid). take fails once the limit would be
// passed; give returns bytes when a frame is done with.
class FrameBudget {
 public:
  explicit FrameBudget(uint64_t limit) : limit_(limit) {}
  bool take(size_t n);
  void give(size_t n);
  uint64_t held() const { return held_; }

 private:
  uint64_t limit_;
  std::atomic<uint64_t> held_{0};
};

// First piece a frame's payload is read in; later pieces double what has
// arrived, up to the frame's length.
constexpr size_t kFirstReadStep = 64u << 10;

// One frame in; the first descriptor passed with it lands in *got_fd (else
// -1; every other descriptor is closed, and so is this one when the frame
// fails). With a budget, the payload's bytes are taken from it as they
// arrive (the caller gives back payload.size() after every call, a failed
// one too), and a frame the budget cannot hold fails.
bool recv_frame(int fd, std::vector<uint8_t>& payload, int* got_fd = nullptr, FrameBudget* budget = nullptr);

}  // namespace k72::spool
