// Reading conversion data files, the head coefficient and the small state
// setters and getters of the plane processing.
#include "host_path.h"
#include "parallel.h"
#include "rovu_state.h"

#include "k72/kept_memory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rovu {

// Largest geometry accepted: a plane must stay addressable with 32-bit math.
constexpr int64_t kMaxPlaneBytes = int64_t{1} << 30;
constexpr int kErrFormat = -22;

double head_coefficient(int rank, int fileout) {
  if (fileout) return 0.036;
  if (rank == 5 || rank == 6 || (rank >= 8 && rank <= 15)) return 0.034;
  return 0.07;
}

namespace {

int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The table area and the work buffers come from the platform's kept
// memory: the next page (or job) takes them back already faulted in. Their
// contents are undefined, so what relies on zeros is cleared here.
template <class T>
T* take(size_t& size_out, size_t size) {
  T* p = static_cast<T*>(k72::kept::take(size));
  size_out = p ? size : 0;
  return p;
}

template <class T>
void give(T*& p, size_t& size) {
  k72::kept::give(p, size);
  p = nullptr;
  size = 0;
}

void free_buffers(State& s) {
  give(s.tables, s.tables_size);
  give(s.ring, s.ring_size);
  give(s.smooth_a, s.smooth_size_a);
  give(s.smooth_b, s.smooth_size_b);
  give(s.work, s.work_size);
  give(s.pow_keys, s.pow_size);
  s.work = nullptr;
  s.pow_keys = nullptr;
  s.pow_values = nullptr;
}

// Everything of the conversion data goes; logging, gamma and the next
// geometry stay.
void clear_data(State& s) {
  free_buffers(s);
  s.loaded = false;
  s.has_params = false;
  memset(&s.header, 0, sizeof s.header);
  memset(&s.params, 0, sizeof s.params);
  memset(s.plane_tables, 0, sizeof s.plane_tables);
  memset(s.path, 0, sizeof s.path);
  s.fileout = 0;
  s.head_rank = 0;
  s.head_coef = head_coefficient(0, 0);
  s.row_stride = 0;
  s.work_cols = 0;
}

void decode_header(RovuHeader& h) {
  const uint8_t* r = h.raw;
  h.table_bytes = le32(r + 4);
  for (int p = 0; p < kPlanes; ++p) {
    h.w[p] = le32(r + 8 + 8 * p);
    h.h[p] = le32(r + 12 + 8 * p);
    h.col_shift[p] = le32(r + 40 + 8 * p);
    h.row_shift[p] = le32(r + 44 + 8 * p);
    h.reverse[p] = le32(r + 72 + 4 * p);
  }
  h.extended = le32(r + 88);
  h.version = static_cast<uint32_t>(le32(r + 92));
}

void decode_params(RovuParams& pr) {
  const uint8_t* r = pr.raw;
  for (int p = 0; p < kPlanes; ++p) {
    PlaneParams& pp = pr.plane[p];
    memcpy(pp.kernel, r + 9 * p, 9);
    pp.c = le16(r + 72 + 2 * p);
    pp.d = le16(r + 80 + 2 * p);
    for (int i = 0; i < 256; ++i) {
      pp.t1[i] = le16(r + 128 + 1536 * p + 2 * i);
      pp.t2[i] = le16(r + 640 + 1536 * p + 2 * i);
      pp.t3[i] = static_cast<int16_t>(le16(r + 1152 + 1536 * p + 2 * i));
    }
  }
  pr.rovu_id = r[88];
  pr.e = le16(r + 92);
  pr.f = le16(r + 94);
  pr.g = le16(r + 96);
  pr.h = le16(r + 98);
}

// Table lists; every screen must have 1..16 tables inside the table area.
bool build_table_lists(State& s) {
  const RovuHeader& h = s.header;
  int64_t next = 0;
  const int64_t available = h.table_bytes / kTableSize;
  for (int p = 0; p < kPlanes; ++p) {
    if (h.w[p] < 1 || h.h[p] < 1 || h.w[p] > kMaxTablesPerPlane || h.h[p] > kMaxTablesPerPlane)
      return false;
    const int count = h.w[p] * h.h[p];
    if (count > kMaxTablesPerPlane || next + count > available) return false;
    for (int e = 0; e < count; ++e) s.plane_tables[p][e] = s.tables + (next + e) * kTableSize;
    next += count;
  }
  return true;
}

bool alloc_work(State& s) {
  // One zero byte each side of a row; the arrays are at least as wide as the
  // printer raster and always wide enough for the geometry.
  s.row_stride = s.x + 2 < 2048 ? 2048 : s.x + 2;
  s.work_cols = s.x < 2048 ? 2048 : (s.x + 7) & ~7;
  const size_t n = static_cast<size_t>(s.x) * static_cast<size_t>(s.y);
  const size_t t = static_cast<size_t>(s.threads);
  // The ring's margins must read as zeros; the work area is cleared before
  // each use, the power cache's keys per plane, and stage 2 writes the
  // smoothed planes whole.
  const size_t ring = 4 * t * static_cast<size_t>(s.row_stride);
  s.ring = take<uint8_t>(s.ring_size, ring);
  if (s.ring) memset(s.ring, 0, ring);
  s.smooth_a = take<uint8_t>(s.smooth_size_a, n);
  s.smooth_b = take<uint8_t>(s.smooth_size_b, n);
  const size_t work = 6 * static_cast<size_t>(s.work_cols) * sizeof(uint32_t);
  s.work = take<uint32_t>(s.work_size, work);
  if (s.work) memset(s.work, 0, work);
  const size_t pow_slots = State::kPowCacheSize * static_cast<size_t>(method2_threads(s.threads, s.x));
  s.pow_keys = take<uint32_t>(s.pow_size, pow_slots * (sizeof(uint32_t) + sizeof(double)));
  if (s.pow_keys) {
    memset(s.pow_keys, 0, pow_slots * sizeof(uint32_t));
    s.pow_values = reinterpret_cast<double*>(s.pow_keys + pow_slots);
  }
  return s.ring && s.smooth_a && s.smooth_b && s.work && s.pow_keys;
}

int read_file(State& s, FILE* f, int64_t file_size) {
  if (fread(s.header.raw, 1, kHeaderSize, f) != static_cast<size_t>(kHeaderSize)) return kErrFormat;
  if (memcmp(s.header.raw, "ROVU", 4) != 0) return kErrFormat;
  decode_header(s.header);
  RovuHeader& h = s.header;
  // A table area larger than the rest of the file cannot be read in full.
  if (h.table_bytes < 0 || h.table_bytes > file_size - kHeaderSize) return kErrFormat;
  s.tables = take<uint8_t>(s.tables_size, h.table_bytes > 0 ? static_cast<size_t>(h.table_bytes) : 1);
  if (!s.tables) return -ENOMEM;
  if (fread(s.tables, 1, h.table_bytes, f) != static_cast<size_t>(h.table_bytes)) return kErrFormat;
  if (h.extended) {
    if ((h.version & 0xffff0000u) == 0) h.version = 0x10000;
    if (fread(s.params.raw, 1, kParamSize, f) != static_cast<size_t>(kParamSize)) return kErrFormat;
    decode_params(s.params);
    s.has_params = true;
    if (!alloc_work(s)) return -ENOMEM;
  }
  if (!build_table_lists(s)) return kErrFormat;
  return 0;
}

}  // namespace
}  // namespace rovu

using rovu::state;

K72_EXPORT void WINAPI ROVU_SetGeom(INT x, INT y) {
  rovu::State& s = state();
  s.next_x = x;
  s.next_y = y;
}

K72_EXPORT INT WINAPI ROVU_ReadROVU(LPCSTR path) {
  rovu::State& s = state();
  rovu::clear_data(s);
  s.x = s.next_x;
  s.y = s.next_y;
  s.threads = rovu::thread_setting();
  if (!path) return rovu::kErrFormat;
  if (s.x < 1 || s.y < 1 || int64_t{s.x} * s.y > rovu::kMaxPlaneBytes) {
    rovu::log_text("ROVU_ReadROVU:bad geometry");
    return rovu::kErrFormat;
  }
  char host[sizeof s.path * 4];
  if (!rovu::host_path(path, host, sizeof host)) {
    rovu::log_text("ROVU_ReadROVU:path cannot be mapped");
    return -ENOENT;
  }
  snprintf(s.path, sizeof s.path, "%s", path);
  rovu::log_str("ROVU_ReadROVU:", path);

  FILE* f = fopen(host, "rb");
  if (!f) {
    int err = errno ? errno : ENOENT;
    rovu::log_dec("ROVU_ReadROVU:fopen:errno:", err);
    rovu::clear_data(s);
    return -err;
  }
  struct stat st;
  int result;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
    result = rovu::kErrFormat;
  else
    result = rovu::read_file(s, f, st.st_size);
  fclose(f);
  if (result != 0) {
    rovu::log_dec("ROVU_ReadROVU:error:", result);
    rovu::clear_data(s);
    return result;
  }
  s.loaded = true;
  rovu::log_hex("ROVU_ReadROVU:version:", s.header.version);
  return 0;
}

K72_EXPORT void WINAPI ROVU_SetHeadRank(INT rank) {
  rovu::State& s = state();
  s.head_rank = rank;
  s.head_coef = rovu::head_coefficient(rank, s.fileout);
  rovu::log_dec("head_rank:", rank);
  rovu::log_dec("head_rank_coef (1/1000):", static_cast<int>(s.head_coef * 1000.0 + 0.5));
}

K72_EXPORT void WINAPI ROVU_SetFlagFileout(INT flag) {
  rovu::State& s = state();
  s.fileout = flag;
  rovu::log_dec("ROVU_SetFlagFileout:", flag);
  ROVU_SetHeadRank(16);
}

K72_EXPORT INT WINAPI ROVU_GetWPDMID(void) {
  const rovu::State& s = state();
  return s.has_params ? s.params.rovu_id : 0;
}

K72_EXPORT DWORD WINAPI ROVU_GetROVUFileVersion(void) { return state().header.version; }

K72_EXPORT LPCWSTR WINAPI ROVU_GetSupportedSetdata(void) { return u"20080520C02"; }

K72_EXPORT void WINAPI ROVU_SetRibbonType(INT ribbon) {
  state().ribbon = ribbon;
  rovu::log_dec("ROVU_SetRibbonType:", ribbon);
}

K72_EXPORT void WINAPI ROVU_FreeResource(void) {
  rovu::State& s = state();
  rovu::clear_data(s);
  rovu::log_text("ROVU_FreeResource");
}
