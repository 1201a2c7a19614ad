// Stage 3, method 2: thermal history correction from the temperature and
// history of each column and its neighbours in the previous row.
#include "parallel.h"
#include "simd8.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace rovu {

namespace {
constexpr double kOneOver255 = 0.00392156862745098;
}  // namespace

// Two banks of per-column state (history o, temperature t, last level m);
// each row reads the previous row's bank and writes its own.
namespace {

struct Method2Row {
  const uint8_t* arow;
  const uint8_t* brow;
  uint8_t* row;
  const uint32_t *K0p, *K1p, *K2p;
  uint32_t *K0, *K1, *K2;
  const int16_t* T3;
  const int32_t* scale_entry;  // by temperature: T3 (16 bits) | its factor offset << 16
  const double* factors;       // eighths of the factors by offset + n, or nullptr (then powers by (T, n))
  const uint8_t* output;       // output by level << 8 | screened value
  uint32_t* pow_keys;
  double* pow_values;
  double Kc, U, E, Fx, G, H;
  int d;
  int X;
};

// Slot of (T, n): a scattered start per scale, then n in order, so that the
// slowly growing n of neighbouring pixels share cache lines.
constexpr uint32_t kPowHash = 2654435761u;
inline uint32_t pow_slot(uint32_t T, uint32_t n) {
  return (((T * kPowHash) >> 16) + n) & (State::kPowCacheSize - 1);
}

inline double remaining_fraction_pow(int T, int n, double Fx) { return std::pow(1.0 - static_cast<double>(n) / T, Fx); }

// (1 - n / T) ^ Fx, remembered by (T, n). With a zero scale n is 0, so the
// remaining fraction is whole.
inline double remaining_pow(const Method2Row& w, int T, int n) {
  if (T == 0) return 1.0;
  const uint32_t key = static_cast<uint32_t>(static_cast<uint16_t>(T)) << 16 | static_cast<uint32_t>(n);
  const uint32_t slot = pow_slot(static_cast<uint32_t>(static_cast<uint16_t>(T)), static_cast<uint32_t>(n));
  if (w.pow_keys[slot] != key) {
    w.pow_keys[slot] = key;
    w.pow_values[slot] = remaining_fraction_pow(T, n, w.Fx);
  }
  return w.pow_values[slot];
}

// K1 keeps the temperature in its low half and T3 of that temperature in
// its high half, so a row finds the scale of its old temperature without a
// lookup.
inline uint32_t temperature_entry(int t, int16_t t3) {
  return static_cast<uint32_t>(t) | static_cast<uint32_t>(static_cast<uint16_t>(t3)) << 16;
}

// K2 keeps the last level in its low byte and the factor offset of the
// temperature above it, so that the rows find their factors without a
// lookup by temperature.
constexpr uint32_t kLevelMask = 0xff;
constexpr int kOffsetShift = 8;
inline uint32_t level_entry(int i, int32_t scale_entry) {
  return static_cast<uint32_t>(i) | static_cast<uint32_t>(scale_entry >> 16) << kOffsetShift;
}

inline double history_factor(double E, double Kc, double P) { return (1.0 - E) + (E + Kc) * (1.0 - P); }

// Output of level i over screened value z.
inline uint8_t output_level(const int32_t* t2, const int32_t* t1s, double out_scale, int i, int z) {
  const int a = (t2[i] * z) >> 12;
  const int b = t1s[i];
  return static_cast<uint8_t>(trunc_i32(out_scale * (a > b ? a : b) * kOneOver255));
}

void method2_pixels(const Method2Row& w, int x, int end) {
  const int16_t* T3 = w.T3;
  const double U = w.U, H = w.H, G = w.G;
  for (; x < end; ++x) {
    const int v = w.brow[x], a_in = w.arow[x], z = w.row[x];
    int32_t o = static_cast<int32_t>(w.K0p[x]);
    int t = static_cast<int>(w.K1p[x] & 0xffff);
    const int m = static_cast<int>(w.K2p[x] & kLevelMask);
    if (std::abs(t - v) >= U) {
      int tn = t + 7 * v;
      tn = tn >= 2048 ? 255 : tn / 8;
      // A zero scale at the old temperature leaves no history to carry.
      o = T3[t] == 0 ? 0 : trunc_i32(static_cast<double>(T3[tn]) * o * (v < tn ? H : G) / T3[t]);
      t = tn;
    }
    int32_t ol = o, orr = o;
    if (x > 0 && std::abs(v - static_cast<int>(w.K1p[x - 1] & 0xffff)) < U)
      ol = static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(w.K0p[x - 1])) + o) / 2);
    if (x < w.X - 1 && std::abs(v - static_cast<int>(w.K1p[x + 1] & 0xffff)) < U)
      orr = static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(w.K0p[x + 1])) + o) / 2);
    int n = static_cast<int16_t>((static_cast<int64_t>(ol) + orr) / 2);
    const int top = T3[t] - 1;
    if (top < 0 || n < 0)
      n = 0;
    else if (n > top)
      n = top;
    w.K0[x] = static_cast<uint32_t>(n + 1);
    w.K1[x] = temperature_entry(t, T3[t]);
    // The factor table holds an eighth of the same expression (entry 0 for
    // scales of zero and below, where n is 0 and P is 1); an eighth times
    // the level rounds to an eighth of the factor times the level.
    const int level = m + 7 * a_in;
    int i = w.factors ? trunc_i32(w.factors[(w.scale_entry[t] >> 16) + n] * level)
                      : trunc_i32(history_factor(w.E, w.Kc, remaining_pow(w, T3[t], n)) * level * 0.125);
    if (i > 255 || i < 0) i = 255;
    w.K2[x] = level_entry(i, w.scale_entry[t]);
    w.row[x] = w.output[i << 8 | z];
  }
}

#if K72_HAVE_AVX2
// Columns [begin, end) within 1 .. X-2, eight at a time (both neighbours
// exist). With a factor table (kTable) the factor of (T, n) is read at the
// temperature's offset plus n; without one, the remembered powers serve.
// The output comes from the plane's table of levels and screened values.
// Table reads are plain loads by lane (faster here than gathers).
template <bool kTable>
K72_AVX2 int method2_group_avx2(const Method2Row& w, int begin, int end) {
  // |a - b| >= d / 2 for integers is |a - b| >= ceil(d / 2).
  const __m256i half_d = _mm256_set1_epi32((w.d + 1) / 2), half_d_minus_1 = _mm256_set1_epi32((w.d + 1) / 2 - 1);
  const __m256i zero_i = _mm256_setzero_si256(), one_i = _mm256_set1_epi32(1);
  const __m256i k255 = _mm256_set1_epi32(255), k2047 = _mm256_set1_epi32(2047);
  const __m256i hash = _mm256_set1_epi32(static_cast<int32_t>(kPowHash));
  const __m256i slot_mask = _mm256_set1_epi32(State::kPowCacheSize - 1), low16 = _mm256_set1_epi32(0xffff);
  const __m256i level_mask = _mm256_set1_epi32(kLevelMask);
  const __m256d G = _mm256_set1_pd(w.G), H = _mm256_set1_pd(w.H);
  const __m256d one_minus_e = _mm256_set1_pd(1.0 - w.E), e_plus_kc = _mm256_set1_pd(w.E + w.Kc);
  const __m256d one = _mm256_set1_pd(1.0), eighth = _mm256_set1_pd(0.125);
  // Locals, so that the stores below cannot be taken to change them.
  const uint8_t *const arow = w.arow, *const brow = w.brow, *const output = w.output;
  uint8_t* const row = w.row;
  const uint32_t *const K0p = w.K0p, *const K1p = w.K1p, *const K2p = w.K2p;
  uint32_t *const K0 = w.K0, *const K1 = w.K1, *const K2 = w.K2;
  const int32_t* const scale_entry = w.scale_entry;
  const double* const factors = w.factors;
  const int32_t* const pow_keys = reinterpret_cast<const int32_t*>(w.pow_keys);
  const double* const pow_values = w.pow_values;
  int x = begin;
  for (; x + 8 <= end; x += 8) {
    const __m256i v = load_u8x8(brow + x), a_in = load_u8x8(arow + x);
    const __m256i t_entry = load_i32x8(K1p + x), l_entry = load_i32x8(K2p + x);
    __m256i o = load_i32x8(K0p + x), t = _mm256_and_si256(t_entry, low16);
    const __m256i m = _mm256_and_si256(l_entry, level_mask);
    __m256i offset = _mm256_srli_epi32(l_entry, kOffsetShift);
    const __m256i t3_old = _mm256_srai_epi32(t_entry, 16);
    __m256i t3_now = t3_old;

    // Neighbours of the previous row near the new temperature.
    const __m256i moved = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(t, v)), half_d_minus_1);
    const __m256i near_l =
        _mm256_cmpgt_epi32(half_d, _mm256_abs_epi32(_mm256_sub_epi32(v, _mm256_and_si256(load_i32x8(K1p + x - 1), low16))));
    const __m256i near_r =
        _mm256_cmpgt_epi32(half_d, _mm256_abs_epi32(_mm256_sub_epi32(v, _mm256_and_si256(load_i32x8(K1p + x + 1), low16))));
    const __m256i o_l = load_i32x8(K0p + x - 1), o_r = load_i32x8(K0p + x + 1);
    __m256i n;
    if (_mm256_testz_si256(moved, moved)) {
      // No temperature moves: every history is a stored one, 0 .. 32767,
      // so the sums halve by a shift and the average needs no wrapping.
      const __m256i ol = _mm256_blendv_epi8(o, _mm256_srai_epi32(_mm256_add_epi32(o_l, o), 1), near_l);
      const __m256i orr = _mm256_blendv_epi8(o, _mm256_srai_epi32(_mm256_add_epi32(o_r, o), 1), near_r);
      n = _mm256_srai_epi32(_mm256_add_epi32(ol, orr), 1);
      n = _mm256_max_epi32(_mm256_min_epi32(n, _mm256_sub_epi32(t3_now, one_i)), zero_i);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(K1 + x), t_entry);
    } else {
      // Moving lanes rescale their history to the new temperature; the
      // others keep history, scale and offset.
      __m256i tn = _mm256_add_epi32(t, _mm256_sub_epi32(_mm256_slli_epi32(v, 3), v));
      tn = _mm256_blendv_epi8(_mm256_srli_epi32(tn, 3), k255, _mm256_cmpgt_epi32(tn, k2047));
      const __m256i entry_new = gather8(scale_entry, tn);
      const __m256i t3_new = _mm256_srai_epi32(_mm256_slli_epi32(entry_new, 16), 16);
      const __m256i hotter = _mm256_cmpgt_epi32(tn, v);
      const __m256d hg_lo = _mm256_blendv_pd(G, H, lo_mask(hotter)), hg_hi = _mm256_blendv_pd(G, H, hi_mask(hotter));
      const __m256d s_lo = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(lo_pd(t3_new), lo_pd(o)), hg_lo), lo_pd(t3_old));
      const __m256d s_hi = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(hi_pd(t3_new), hi_pd(o)), hg_hi), hi_pd(t3_old));
      const __m256i o_new = _mm256_andnot_si256(_mm256_cmpeq_epi32(t3_old, zero_i), trunc8(s_lo, s_hi));
      o = _mm256_blendv_epi8(o, o_new, moved);
      t = _mm256_blendv_epi8(t, tn, moved);
      t3_now = _mm256_blendv_epi8(t3_old, t3_new, moved);
      offset = _mm256_blendv_epi8(offset, _mm256_srli_epi32(entry_new, 16), moved);
      // A stored history is at most max(1, T3[t]) of its temperature, so a
      // rescaled one stays within |T3| x 16 < 2^20: the sums fit 32 bits
      // and halve toward zero exactly; the average wraps to 16 bits.
      const __m256i ol = _mm256_blendv_epi8(o, halve(_mm256_add_epi32(o_l, o)), near_l);
      const __m256i orr = _mm256_blendv_epi8(o, halve(_mm256_add_epi32(o_r, o)), near_r);
      n = halve(_mm256_add_epi32(ol, orr));
      n = _mm256_srai_epi32(_mm256_slli_epi32(n, 16), 16);
      n = _mm256_max_epi32(_mm256_min_epi32(_mm256_max_epi32(n, zero_i), _mm256_sub_epi32(t3_now, one_i)), zero_i);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(K1 + x), _mm256_or_si256(t, _mm256_slli_epi32(t3_now, 16)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(K0 + x), _mm256_add_epi32(n, one_i));

    const __m256i level = _mm256_add_epi32(m, _mm256_sub_epi32(_mm256_slli_epi32(a_in, 3), a_in));
    if (_mm256_testz_si256(level, level)) {
      // Every factor is finite, so a level of zero stays zero whatever the
      // factor: no factors to read, and the output is row 0 of the table.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(K2 + x), _mm256_slli_epi32(offset, kOffsetShift));
      uint64_t z8;
      memcpy(&z8, row + x, 8);
      uint64_t bytes = 0;
      for (int j = 0; j < 8; ++j) bytes |= uint64_t{output[(z8 >> (8 * j)) & 0xff]} << (8 * j);
      memcpy(row + x, &bytes, 8);
      continue;
    }
    __m256i i;
    if constexpr (kTable) {
      // A scale of zero or below has n = 0 and its own entry of P = 1.
      const __m256i at = _mm256_add_epi32(offset, n);
      const Lanes8 k = lanes8(at);
      const __m256d f_lo = _mm256_setr_pd(factors[k[0]], factors[k[1]], factors[k[2]], factors[k[3]]);
      const __m256d f_hi = _mm256_setr_pd(factors[k[4]], factors[k[5]], factors[k[6]], factors[k[7]]);
      i = trunc8(_mm256_mul_pd(f_lo, lo_pd(level)), _mm256_mul_pd(f_hi, hi_pd(level)));
    } else {
      // Remaining fraction from the remembered powers; the few lanes that
      // miss are computed one by one and put in place.
      const __m256i t16 = _mm256_and_si256(t3_now, low16);
      const __m256i key = _mm256_or_si256(_mm256_slli_epi32(t3_now, 16), n);
      const __m256i slot =
          _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(t16, hash), 16), n), slot_mask);
      const __m256i zero_scale = _mm256_cmpeq_epi32(t3_now, zero_i);
      const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi32(gather8(pow_keys, slot), key), zero_scale);
      const __m256i take = _mm256_andnot_si256(zero_scale, _mm256_set1_epi32(-1));
      __m256d p_lo = _mm256_mask_i32gather_pd(one, pow_values, _mm256_castsi256_si128(slot), lo_mask(take), 8);
      __m256d p_hi = _mm256_mask_i32gather_pd(one, pow_values, _mm256_extracti128_si256(slot, 1), hi_mask(take), 8);
      unsigned miss = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hit))) & 0xFFu;
      if (miss) {
        alignas(32) int32_t nn[8], tt[8];
        alignas(32) double pv[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(nn), n);
        _mm256_store_si256(reinterpret_cast<__m256i*>(tt), t3_now);
        _mm256_store_pd(pv, p_lo);
        _mm256_store_pd(pv + 4, p_hi);
        for (; miss; miss &= miss - 1) {
          const int lane = __builtin_ctz(miss);
          pv[lane] = remaining_pow(w, tt[lane], nn[lane]);
        }
        p_lo = _mm256_load_pd(pv);
        p_hi = _mm256_load_pd(pv + 4);
      }
      const __m256d f_lo = _mm256_add_pd(one_minus_e, _mm256_mul_pd(e_plus_kc, _mm256_sub_pd(one, p_lo)));
      const __m256d f_hi = _mm256_add_pd(one_minus_e, _mm256_mul_pd(e_plus_kc, _mm256_sub_pd(one, p_hi)));
      i = trunc8(_mm256_mul_pd(_mm256_mul_pd(f_lo, lo_pd(level)), eighth),
                 _mm256_mul_pd(_mm256_mul_pd(f_hi, hi_pd(level)), eighth));
    }
    // Below 0 or above 255 (unsigned above 255) is 255.
    i = _mm256_min_epu32(i, k255);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(K2 + x), _mm256_or_si256(i, _mm256_slli_epi32(offset, kOffsetShift)));
    const Lanes8 out_at = lanes8(_mm256_or_si256(_mm256_slli_epi32(i, 8), load_u8x8(row + x)));
    uint64_t bytes = 0;
    for (int j = 0; j < 8; ++j) bytes |= uint64_t{output[out_at[j]]} << (8 * j);
    memcpy(row + x, &bytes, 8);
  }
  return x;
}

K72_AVX2 int method2_inner_avx2(const Method2Row& w, int begin, int end) {
  return w.factors ? method2_group_avx2<true>(w, begin, end) : method2_group_avx2<false>(w, begin, end);
}
#endif

// Columns [x0, x1) of one row.
void method2_span(const Method2Row& w, int x0, int x1, bool avx2) {
  int x = x0;
#if K72_HAVE_AVX2
  if (avx2) {
    if (x == 0 && x < x1) {
      method2_pixels(w, 0, 1);
      x = 1;
    }
    const int inner_end = x1 < w.X - 1 ? x1 : w.X - 1;
    if (x < inner_end) x = method2_inner_avx2(w, x, inner_end);
  }
#else
  (void)avx2;
#endif
  method2_pixels(w, x, x1);
}

// Tiles of the plane for several threads: kTileRows rows of one column band.
// A pixel reads its own column and both neighbours in the row before, and
// each row overwrites the bank of the row two above. Within a block of
// kTileRows rows every inner band edge moves one column left per row, so a
// band reads two edge columns of its left neighbour's previous row and
// nothing of its right neighbour's; at the start of a block the edges jump
// back right, so the first row reads its right neighbour's last row of the
// block before. Tile (band k, block j) therefore runs once (k-1, j) and
// (k+1, j-1) are done. Tiles of bands two or more apart never touch the same
// columns (a band is wider than the drift plus both neighbours' columns),
// and in any order that respects those two waits, one tile's writes never
// reach what a running tile still reads. Tiles are handed out in the order
// of k + 2j (the tiles of one such level are independent), so a thread that
// loses its processor holds up only the tiles that need its own, and the
// other threads take what is left.
constexpr int kTileRows = 32;
constexpr int kMinTileCols = 128;
static_assert(kMinTileCols >= 2 * kTileRows + 2, "a band must stay wider than the drift of its edges");
// The calling thread takes over the rest once more than kCallerBlocks plus
// one in kCallerTilesPerBlock of its tiles have had to block (starting the
// threads alone costs a few).
constexpr int kCallerBlocks = 4, kCallerTilesPerBlock = 8;
// Planes on one thread after the caller had to take over: at first, and at
// most.
constexpr int kFirstSerialPlanes = 4, kMostSerialPlanes = 64;

struct Method2Tiles {
  int bands, blocks;
  int edge[2 * kMaxThreads + 1];    // band edges at the start of a block
  std::atomic<int> ticket{0};       // next tile in level order
  std::atomic<bool> alone{false};   // the calling thread takes the rest
  Progress done[2 * kMaxThreads];   // blocks finished per band
};

// Tiles at level L = k + 2j: bands first(L), first(L) + 2, ... (count(L)).
inline int level_first(const Method2Tiles& t, int L) {
  int k = L - 2 * (t.blocks - 1);
  if (k < 0) k = L & 1;
  return k;
}
inline int level_count(const Method2Tiles& t, int L) {
  const int first = level_first(t, L), last = L < t.bands - 1 ? L : t.bands - 1 - ((t.bands - 1 - L) & 1);
  return last < first ? 0 : (last - first) / 2 + 1;
}

void method2_tiles(State& s, const Method2Row& proto, uint8_t* plane, int part, Method2Tiles& t) {
  const int X = s.x, Y = s.y;
  const size_t cols = static_cast<size_t>(s.work_cols);
  Method2Row w = proto;
  w.pow_keys = s.pow_keys + static_cast<size_t>(part) * State::kPowCacheSize;
  w.pow_values = s.pow_values + static_cast<size_t>(part) * State::kPowCacheSize;
  memset(w.pow_keys, 0, State::kPowCacheSize * sizeof(uint32_t));
#if K72_HAVE_AVX2
  const bool avx2 = cpu_has_avx2();
#else
  const bool avx2 = false;
#endif
  const int levels = t.bands + 2 * (t.blocks - 1);
  int L = 0, before = 0;  // tiles of the levels below L
  int blocked = 0, taken = 0;
  for (;;) {
    if (part != 0 && t.alone.load(std::memory_order_relaxed)) break;
    const int n = t.ticket.fetch_add(1, std::memory_order_relaxed);
    while (L < levels && n >= before + level_count(t, L)) before += level_count(t, L++);
    if (L >= levels) break;
    const int k = level_first(t, L) + 2 * (n - before), j = (L - k) / 2;
    if (k > 0) blocked += wait_for(t.done[k - 1], j + 1);
    if (k + 1 < t.bands && j > 0) blocked += wait_for(t.done[k + 1], j);
    // A caller that keeps waiting for threads that have lost their
    // processors does the rest alone (in the same order, once the tiles
    // already taken are done).
    if (part == 0 && blocked > kCallerBlocks + taken / kCallerTilesPerBlock)
      t.alone.store(true, std::memory_order_relaxed);
    ++taken;
    const int y_end = (j + 1) * kTileRows < Y ? (j + 1) * kTileRows : Y;
    for (int y = j * kTileRows; y < y_end; ++y) {
      const int drift = y - j * kTileRows;
      const int x0 = k == 0 ? 0 : t.edge[k] - drift, x1 = k + 1 == t.bands ? X : t.edge[k + 1] - drift;
      uint32_t* cur = s.work + static_cast<size_t>(y & 1) * 3 * cols;
      const uint32_t* prev = s.work + static_cast<size_t>((y + 1) & 1) * 3 * cols;
      w.K0p = prev;
      w.K1p = prev + cols;
      w.K2p = prev + 2 * cols;
      w.K0 = cur;
      w.K1 = cur + cols;
      w.K2 = cur + 2 * cols;
      w.row = plane + static_cast<size_t>(y) * X;
      const size_t off = static_cast<size_t>(y) * X;
      w.arow = s.smooth_a + off;
      w.brow = s.smooth_b + off;
      method2_span(w, x0, x1, avx2);
    }
    publish(t.done[k], j + 1);
  }
}

}  // namespace

namespace {

// Tables of one plane's parameters, made when they first come and kept
// while they stay (a job's pages share them):
// - an eighth of the factors (1 - E) + (E + Kc)(1 - (1 - n / T)^Fx) for
//   every scale T of T3 and n = 0 .. T-1, when there are few of them: entry
//   0 serves the scales of zero and below (n = 0, P = 1), then each
//   distinct scale has its run. A factor's eighth is exact (the factors are
//   finite and far from the smallest doubles), and the rounded product of an
//   eighth and a level is an eighth of the rounded product of the factor
//   and the level, so the level's multiplication by 0.125 is saved;
// - the output of every level over every screened value.
constexpr size_t kMostFactors = 16384;
constexpr double kEighth = 0.125;
struct PlaneTables {
  bool made = false;
  // What they were made from.
  uint16_t t1[256], t2[256];
  int16_t t3[256];
  uint16_t c, e, f;
  double out_scale;

  int32_t t2_wide[256], t1s[256];  // T2, T1 >> 4
  int32_t scale_entry[256];        // T3 (16 bits) | offset of its run << 16
  std::vector<double> factors;     // empty when there are too many
  uint8_t output[256 * 256];
};
PlaneTables plane_tables[kPlanes];

const PlaneTables& tables_for(const PlaneParams& pp, const RovuParams& pr, double out_scale, int p) {
  PlaneTables& pt = plane_tables[p];
  if (pt.made && memcmp(pt.t1, pp.t1, sizeof pt.t1) == 0 && memcmp(pt.t2, pp.t2, sizeof pt.t2) == 0 &&
      memcmp(pt.t3, pp.t3, sizeof pt.t3) == 0 && pt.c == pp.c && pt.e == pr.e && pt.f == pr.f &&
      pt.out_scale == out_scale)
    return pt;
  pt.made = true;
  memcpy(pt.t1, pp.t1, sizeof pt.t1);
  memcpy(pt.t2, pp.t2, sizeof pt.t2);
  memcpy(pt.t3, pp.t3, sizeof pt.t3);
  pt.c = pp.c;
  pt.e = pr.e;
  pt.f = pr.f;
  pt.out_scale = out_scale;

  for (int i = 0; i < 256; ++i) {
    pt.t2_wide[i] = pp.t2[i];
    pt.t1s[i] = pp.t1[i] >> 4;
  }
  for (int i = 0; i < 256; ++i)
    for (int z = 0; z < 256; ++z) pt.output[i << 8 | z] = output_level(pt.t2_wide, pt.t1s, out_scale, i, z);

  const double Kc = pp.c / 4096.0, E = pr.e / 4096.0, Fx = pr.f / 4096.0;
  pt.factors.assign(1, history_factor(E, Kc, 1.0) * kEighth);
  int32_t offset[256];
  for (int t = 0; t < 256; ++t) {
    const int T = pp.t3[t];
    offset[t] = 0;
    if (T <= 0) continue;
    int same = 0;
    while (same < t && pp.t3[same] != T) ++same;
    if (same < t) {
      offset[t] = offset[same];
      continue;
    }
    if (pt.factors.size() + static_cast<size_t>(T) > kMostFactors) {
      pt.factors.clear();
      break;
    }
    offset[t] = static_cast<int32_t>(pt.factors.size());
    for (int n = 0; n < T; ++n)
      pt.factors.push_back(history_factor(E, Kc, remaining_fraction_pow(T, n, Fx)) * kEighth);
  }
  for (int t = 0; t < 256; ++t)
    pt.scale_entry[t] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(pp.t3[t])) |
                                             (pt.factors.empty() ? 0u : static_cast<uint32_t>(offset[t]) << 16));
  return pt;
}

}  // namespace

// One thread walks the rows in order; more threads (one per
// kMethod2MinCols columns at most) share out tiles.
void thermal_method2(State& s, int p, uint8_t* plane) {
  const PlaneParams& pp = s.params.plane[p];
  const RovuParams& pr = s.params;
  const int X = s.x, Y = s.y;
  const size_t cols = static_cast<size_t>(s.work_cols);
  // Every column starts at temperature 0 with no history.
  memset(s.work, 0, 6 * cols * sizeof(uint32_t));
  const double out_scale = (1.0 - s.head_coef) * 255.0;
  const PlaneTables& pt = tables_for(pp, pr, out_scale, p);
  uint32_t* start_t = s.work + 4 * cols;  // K1 and K2 of bank 1, read by row 0
  uint32_t* start_level = s.work + 5 * cols;
  for (size_t x = 0; x < cols; ++x) {
    start_t[x] = temperature_entry(0, pp.t3[0]);
    start_level[x] = level_entry(0, pt.scale_entry[0]);
  }
  Method2Row w;
  w.scale_entry = pt.scale_entry;
  w.factors = pt.factors.empty() ? nullptr : pt.factors.data();
  w.output = pt.output;
  w.T3 = pp.t3;
  w.pow_keys = s.pow_keys;
  w.pow_values = s.pow_values;
  w.Kc = pp.c / 4096.0;
  w.U = pp.d * 0.5;
  w.d = pp.d;
  w.E = pr.e / 4096.0;
  w.Fx = pr.f / 4096.0;
  w.G = pr.g / 4096.0;
  w.H = pr.h / 4096.0;
  w.X = X;

  const int threads = method2_threads(s.threads, X);
  if (s.m2_serial_next < kFirstSerialPlanes) s.m2_serial_next = kFirstSerialPlanes;
  if (threads > 1 && s.m2_serial_left == 0) {
    // Twice as many bands as threads, so that each level of tiles has about
    // one per thread; edges half a block right of an even split, so that
    // the outer bands get their share on average.
    Method2Tiles t;
    const int most = X / kMinTileCols;
    t.bands = 2 * threads < most ? 2 * threads : most;
    t.blocks = (Y + kTileRows - 1) / kTileRows;
    for (int k = 1; k < t.bands; ++k) t.edge[k] = static_cast<int>(static_cast<int64_t>(X) * k / t.bands) + kTileRows / 2;
    t.edge[0] = 0;
    t.edge[t.bands] = X;
    run_parts(threads, [&](int part, int) { method2_tiles(s, w, plane, part, t); });
    // A plane that the caller had to finish alone sends the next ones to
    // one thread, twice as many each time it repeats.
    if (t.alone.load(std::memory_order_relaxed)) {
      s.m2_serial_left = s.m2_serial_next;
      s.m2_serial_next = s.m2_serial_next < kMostSerialPlanes / 2 ? 2 * s.m2_serial_next : kMostSerialPlanes;
    } else {
      s.m2_serial_next = kFirstSerialPlanes;
    }
    return;
  }
  if (s.m2_serial_left > 0) --s.m2_serial_left;

  memset(w.pow_keys, 0, State::kPowCacheSize * sizeof(uint32_t));
#if K72_HAVE_AVX2
  const bool avx2 = cpu_has_avx2();
#endif
  for (int y = 0; y < Y; ++y) {
    uint32_t* cur = s.work + static_cast<size_t>(y & 1) * 3 * cols;
    const uint32_t* prev = s.work + static_cast<size_t>((y + 1) & 1) * 3 * cols;
    w.K0p = prev;
    w.K1p = prev + cols;
    w.K2p = prev + 2 * cols;
    w.K0 = cur;
    w.K1 = cur + cols;
    w.K2 = cur + 2 * cols;
    w.row = plane + static_cast<size_t>(y) * X;
    const size_t off = static_cast<size_t>(y) * X;
    w.arow = s.smooth_a + off;
    w.brow = s.smooth_b + off;
    int x = 0;
#if K72_HAVE_AVX2
    if (avx2 && X > 2) {
      method2_pixels(w, 0, 1);
      x = method2_inner_avx2(w, 1, X - 1);
    }
#endif
    method2_pixels(w, x, X);
  }
}

}  // namespace rovu
