// Stage 1: a grid of 256-entry tables tiled over the plane, shifted per block
// of screen rows and columns.
#include "stages.h"

#include <utility>

namespace rovu {

namespace {

// One row, W known at compile time so that a block of W pixels is a run of
// straight table lookups. order holds, per screen row, its W tables in the
// order the block meets them.
template <int W>
void screen_row(uint8_t* row, int X, const uint8_t* const* order, int base, int row_step, int H) {
  int shift_mod = 0;
  int x = 0;
  for (; x + W <= X; x += W) {
    int srow = base - shift_mod;
    if (srow < 0) srow += H;
    const uint8_t* const* tabs = order + srow * W;
    for (int i = 0; i < W; ++i) row[x + i] = tabs[i][row[x + i]];
    shift_mod += row_step;
    if (shift_mod >= H) shift_mod -= H;
  }
  int srow = base - shift_mod;
  if (srow < 0) srow += H;
  const uint8_t* const* tabs = order + srow * W;
  for (int i = 0; x < X; ++i, ++x) row[x] = tabs[i][row[x]];
}

using RowFn = void (*)(uint8_t*, int, const uint8_t* const*, int, int, int);

template <int... Ws>
constexpr RowFn pick(int w, std::integer_sequence<int, Ws...>) {
  RowFn fn = nullptr;
  ((w == Ws + 1 ? (fn = &screen_row<Ws + 1>, 0) : 0), ...);
  return fn;
}

}  // namespace

void screen_plane(const State& s, int p, uint8_t* plane, int y_begin, int y_end) {
  const RovuHeader& hd = s.header;
  const int W = hd.w[p], H = hd.h[p], WH = W * H;
  const int64_t O = hd.col_shift[p], S = hd.row_shift[p];
  const bool reverse = hd.reverse[p] != 0;
  const int X = s.x;
  // Screen row of block b: (H - (b * S) mod H + y) mod H, that is y mod H
  // minus the running shift (b * S) mod H.
  const int row_step = S > 0 ? static_cast<int>(S % H) : 0;
  const RowFn row_fn = pick(W, std::make_integer_sequence<int, kMaxTablesPerPlane>{});

  // For every screen row, its tables in column order starting at the column
  // of x = 0 (at most 16 in all).
  const uint8_t* order[kMaxTablesPerPlane];
  for (int y = y_begin; y < y_end; ++y) {
    const int64_t R = O > 0 ? static_cast<int64_t>(y / H) * O : 0;
    const int c0 = static_cast<int>(R % W);
    for (int srow = 0; srow < H; ++srow)
      for (int i = 0, col = c0; i < W; ++i) {
        int entry = srow * W + col;
        if (reverse) entry = (WH - entry) % WH;
        order[srow * W + i] = s.plane_tables[p][entry];
        if (++col == W) col = 0;
      }
    row_fn(plane + static_cast<size_t>(y) * X, X, order, y % H, row_step, H);
  }
}

}  // namespace rovu
