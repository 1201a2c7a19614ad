// Lays spooler records out in a caller's buffer the way the Windows calls
// do: the fixed records first, then the strings and blobs they point to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/winbase.h"
#include "win/winspool.h"

namespace k72::spool {

class Packer {
 public:
  // base null: only measures.
  Packer(uint8_t* base, size_t start) : base_(base), pos_(start) {}

  LPWSTR str(std::u16string_view s) {
    pos_ = (pos_ + 1) & ~size_t{1};
    size_t at = pos_;
    pos_ += (s.size() + 1) * sizeof(char16_t);
    if (!base_) return nullptr;
    auto* p = reinterpret_cast<char16_t*>(base_ + at);
    std::memcpy(p, s.data(), s.size() * sizeof(char16_t));
    p[s.size()] = 0;
    return p;
  }

  // A list of strings, each terminated, ending with an empty one.
  LPWSTR multi(const std::vector<std::u16string>& list) {
    std::u16string joined;
    for (const auto& s : list) {
      joined += s;
      joined += u'\0';
    }
    return str(joined);  // str adds the final terminator
  }

  LPBYTE bytes(std::span<const uint8_t> b) {
    pos_ = (pos_ + 7) & ~size_t{7};
    size_t at = pos_;
    pos_ += b.size();
    if (!base_) return nullptr;
    std::memcpy(base_ + at, b.data(), b.size());
    return base_ + at;
  }

  size_t used() const { return pos_; }

 private:
  uint8_t* base_;
  size_t pos_;
};

// Packs n records of type Rec with fill(packer, index, record&) into the
// caller's buffer. Returns FALSE with ERROR_INSUFFICIENT_BUFFER (and the
// needed size in *needed) when it does not fit. *returned (optional) gets
// the count on success, 0 otherwise.
template <class Rec, class Fill>
BOOL pack_records(LPBYTE buf, DWORD cb, LPDWORD needed, size_t n, Fill fill, LPDWORD returned = nullptr) {
  if (returned) *returned = 0;
  Packer measure(nullptr, n * sizeof(Rec));
  for (size_t i = 0; i < n; ++i) {
    Rec scratch{};
    fill(measure, i, scratch);
  }
  size_t total = measure.used();
  if (needed) *needed = static_cast<DWORD>(total);
  if (!buf || cb < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer packer(buf, n * sizeof(Rec));
  for (size_t i = 0; i < n; ++i) {
    Rec rec{};
    fill(packer, i, rec);
    std::memcpy(buf + i * sizeof(Rec), &rec, sizeof(Rec));
  }
  if (returned) *returned = static_cast<DWORD>(n);
  return TRUE;
}

}  // namespace k72::spool
