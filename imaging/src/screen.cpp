// Stage 1: a grid of 256-entry tables tiled over the plane, shifted per block
// of screen rows and columns.
#include "stages.h"

#include <numeric>

namespace rovu {

namespace {

// Pixels x, x + step, x + 2 step, ... of one row through one table.
void screen_phase(uint8_t* row, int X, int x, int step, const uint8_t* table) {
  for (; x + 3 * step < X; x += 4 * step) {
    const uint8_t a = row[x], b = row[x + step], c = row[x + 2 * step], d = row[x + 3 * step];
    row[x] = table[a];
    row[x + step] = table[b];
    row[x + 2 * step] = table[c];
    row[x + 3 * step] = table[d];
  }
  for (; x < X; x += step) row[x] = table[row[x]];
}

}  // namespace

void screen_plane(const State& s, int p, uint8_t* plane, int y_begin, int y_end) {
  const RovuHeader& hd = s.header;
  const int W = hd.w[p], H = hd.h[p], WH = W * H;
  const int64_t O = hd.col_shift[p], S = hd.row_shift[p];
  const bool reverse = hd.reverse[p] != 0;
  const int X = s.x;
  // Block b of W columns uses screen row (y mod H - (b * S) mod H) mod H, so
  // the tables along a row repeat every H / gcd(S mod H, H) blocks: at most
  // W x H <= 16 columns.
  const int row_step = S > 0 ? static_cast<int>(S % H) : 0;
  const int period = W * (H / std::gcd(row_step, H));

  const uint8_t* order[kMaxTablesPerPlane];   // per screen row, its tables from the column of x = 0
  const uint8_t* along[kMaxTablesPerPlane];   // the table of column x mod period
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
    for (int j = 0; j < period; ++j) {
      const int b = j / W;
      int srow = y % H - static_cast<int>(static_cast<int64_t>(b) * row_step % H);
      if (srow < 0) srow += H;
      along[j] = order[srow * W + j % W];
    }
    uint8_t* row = plane + static_cast<size_t>(y) * X;
    for (int j = 0; j < period; ++j) screen_phase(row, X, j, period, along[j]);
  }
}

}  // namespace rovu
