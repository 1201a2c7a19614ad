// Library-wide state of k72rovu: one instance per loaded library, used by one
// caller at a time.
#pragma once

#define K72ROVU_API K72_EXPORT
#include "k72rovu.h"

#include <cstddef>
#include <cstdint>

namespace rovu {

constexpr int kPlanes = 4;
constexpr int kMaxTablesPerPlane = 16;
constexpr int kHeaderSize = 136;
constexpr int kParamSize = 6272;
constexpr int kTableSize = 256;

// Decoded header fields of a conversion data file.
struct RovuHeader {
  uint8_t raw[kHeaderSize];
  int32_t table_bytes;       // T
  int32_t w[kPlanes];        // screen width in tables
  int32_t h[kPlanes];        // screen height in tables
  int32_t col_shift[kPlanes];
  int32_t row_shift[kPlanes];
  int32_t reverse[kPlanes];
  int32_t extended;
  uint32_t version;
};

// Per-plane parameters of the extended section.
struct PlaneParams {
  uint8_t kernel[9];
  uint16_t c;
  uint16_t d;
  uint16_t t1[256];
  uint16_t t2[256];
  int16_t t3[256];
};

struct RovuParams {
  uint8_t raw[kParamSize];
  PlaneParams plane[kPlanes];
  uint8_t rovu_id;
  uint16_t e, f, g, h;
};

struct State {
  // Logging (shared by both halves of the library).
  NCA2_LOG_WSTR log_wstr;
  NCA2_LOG_HEX log_hex;
  NCA2_LOG_DEC log_dec;
  NCA2_LOG_STR log_str;
  NCA2_LOG_TEXT log_text;
  INT sn;
  WCHAR info_dir[MAX_PATH];

  // Gamma curves.
  uint8_t gamma[NCA2_GAMMA_TABLE_SIZE];
  uint8_t base[8];
  int32_t nca2[6];  // s0..s5

  // Conversion data.
  int32_t next_x, next_y;  // geometry for the next read
  int32_t x, y;            // geometry of the data in force
  char path[MAX_PATH];
  bool loaded;
  RovuHeader header;
  uint8_t* tables;                                   // table area (T bytes)
  const uint8_t* plane_tables[kPlanes][kMaxTablesPerPlane];
  bool has_params;
  RovuParams params;
  int32_t head_rank;
  double head_coef;  // k
  int32_t fileout;
  int32_t ribbon;

  // Work buffers of the extended section.
  int32_t threads;     // parts a stage is split into (K72_IMAGING_THREADS)
  int32_t row_stride;  // bytes per ring row, with a zero byte on each side
  uint8_t* ring;       // 4 rows per thread
  uint8_t* smooth_a;   // N bytes
  uint8_t* smooth_b;   // N bytes
  int32_t work_cols;   // entries per work array
  uint32_t* work;      // 2 banks x 3 arrays x work_cols
  // Method 2 raises a remaining fraction n / T to a power per pixel; the
  // results are remembered by (T, n) so that repeats cost a lookup
  // (768 KiB per thread of method 2, allocated with the other work
  // buffers).
  static constexpr int kPowCacheSize = 65536;
  uint32_t* pow_keys;   // T << 16 | n, 0 for empty; kPowCacheSize per thread
  double* pow_values;   // kPowCacheSize per thread; one allocation with the keys
  // Method 2 planes still to run on one thread since its calling thread had
  // to take over from threads that lost their processors, and how many the
  // next such fallback takes.
  int32_t m2_serial_left;
  int32_t m2_serial_next;
  // Sizes of the kept blocks above, for giving them back.
  size_t tables_size, ring_size, smooth_size_a, smooth_size_b, work_size, pow_size;
};

// Threads of method 2: at most one per this many columns.
constexpr int kMethod2MinCols = 256;
inline int method2_threads(int threads, int x) {
  const int most = x / kMethod2MinCols;
  return most < 1 ? 1 : most < threads ? most : threads;
}

State& state();

// Log helpers: do nothing until the driver has handed in its writers.
void log_text(const char* text);
void log_dec(const char* text, int value);
void log_hex(const char* text, uintptr_t value);
void log_str(const char* text, const char* value);
void log_wstr(const char* text, const WCHAR* value);

// Head coefficient for a rank and the file-out flag.
double head_coefficient(int rank, int fileout);

}  // namespace rovu
