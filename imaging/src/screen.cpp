// Stage 1: a grid of 256-entry tables tiled over the plane, shifted per block
// of screen rows and columns.
#include "stages.h"

namespace rovu {

void screen_plane(const State& s, int p, uint8_t* plane) {
  const RovuHeader& hd = s.header;
  const int W = hd.w[p], H = hd.h[p], WH = W * H;
  const int64_t O = hd.col_shift[p], S = hd.row_shift[p];
  const bool reverse = hd.reverse[p] != 0;
  const int X = s.x, Y = s.y;
  const int row_step = S > 0 ? static_cast<int>(S % H) : 0;  // screen row change per block

  // Tables of one screen row in column order, starting at the column of x = 0.
  const uint8_t* order[kMaxTablesPerPlane];
  for (int y = 0; y < Y; ++y) {
    const int64_t R = O > 0 ? static_cast<int64_t>(y / H) * O : 0;
    const int c0 = static_cast<int>(R % W);
    uint8_t* row = plane + static_cast<size_t>(y) * X;
    int shift_mod = 0;  // (block * S) mod H
    int built_row = -1;
    for (int x = 0; x < X;) {
      const int t = S > 0 ? H - shift_mod : 0;
      const int srow = (t + y) % H;
      if (srow != built_row) {
        for (int i = 0, col = c0; i < W; ++i) {
          int entry = srow * W + col;
          if (reverse) entry = (WH - entry) % WH;
          order[i] = s.plane_tables[p][entry];
          if (++col == W) col = 0;
        }
        built_row = srow;
      }
      const int n = X - x < W ? X - x : W;
      for (int i = 0; i < n; ++i) row[x + i] = order[i][row[x + i]];
      x += n;
      shift_mod += row_step;
      if (shift_mod >= H) shift_mod -= H;
    }
  }
}

}  // namespace rovu
