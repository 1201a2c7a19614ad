// Plane processing on small geometries: hand-worked screens, kernels and
// thermal corrections, and a separately written reference of all three
// stages (pixel formulas, direct neighbourhood reads, column-major walk).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "k72rovu.h"
#include "rovu_builder.h"

using rovutest::FileSpec;
using rovutest::PlaneSpec;
using Plane = std::vector<uint8_t>;

namespace {

// ---- reference -----------------------------------------------------------

int screen_entry(const PlaneSpec& s, int x, int y) {
  const int64_t W = s.w, H = s.h;
  const int64_t R = s.col_shift > 0 ? (y / H) * s.col_shift : 0;
  const int64_t t = s.row_shift > 0 ? H - ((x / W) * s.row_shift) % H : 0;
  const int64_t row = (t + y) % H, col = (x + R) % W;
  int64_t e = row * W + col;
  if (s.reverse) e = (H * W - e) % (H * W);
  return static_cast<int>(e);
}

Plane ref_screen(const FileSpec& f, int p, const std::vector<uint8_t>& tables, Plane in, int X, int Y) {
  int first = 0;
  for (int q = 0; q < p; ++q) first += f.plane[q].w * f.plane[q].h;
  for (int y = 0; y < Y; ++y)
    for (int x = 0; x < X; ++x) {
      uint8_t& v = in[y * X + x];
      v = tables[256 * (first + screen_entry(f.plane[p], x, y)) + v];
    }
  return in;
}

// The input as the averages see it: row -2 and the columns beside the plane
// are 0, row -1 repeats row 0, and the last row and below read as 0.
int seen(const Plane& in, int X, int Y, int r, int c) {
  if (c < 0 || c >= X || r < -1) return 0;
  if (r <= 0) return in[c];
  if (r >= Y - 1) return 0;
  return in[r * X + c];
}

void ref_smooth(const Plane& in, int X, int Y, const uint8_t k[9], Plane& A, Plane& B) {
  int ksum = 0;
  for (int i = 0; i < 9; ++i) ksum += k[i];
  A.assign(X * Y, 0);
  B.assign(X * Y, 0);
  for (int y = 0; y < Y; ++y)
    for (int x = 0; x < X; ++x) {
      int n = 0, m = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) n += k[3 * i + j] * seen(in, X, Y, y - 2 + i, x - 1 + j);
      for (int r = y - 2; r <= y + 1; ++r)
        for (int c = x - 1; c <= x + 1; ++c) m += seen(in, X, Y, r, c);
      A[y * X + x] = ksum ? static_cast<uint8_t>(n / ksum) : 0;
      B[y * X + x] = static_cast<uint8_t>(m / 12);
    }
}

int32_t to_int(double v) {  // toward zero; out of range gives INT32_MIN
  if (std::isnan(v) || v >= 2147483648.0 || v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

void ref_method1(const PlaneSpec& s, const Plane& A, Plane& plane, int X, int Y) {
  const double Kc = s.c / 4096.0, Kd = s.d / 4096.0;
  for (int x = 0; x < X; ++x) {
    int64_t g = 0;
    double sum = 0.0;
    for (int y = 0; y < Y; ++y) {
      const int r = A[y * X + x], v = plane[y * X + x];
      const double q = g * 0.00390625, l = q * 0.00392156862745098;
      const double m = Kc * q * l, h = std::fabs(q - m);
      const double o = h > 0 ? std::min((r - m) / h, 1.0) : 0.0;
      sum = sum + o * s.t3[(g / 256) % 256] / 32768;
      if (sum < 0 || sum > Kd * l) sum = 0;
      g = (2 * (128 * r + g)) / 3;
      const int a = (s.t2[(g / 256) % 256] * v) >> 12, b = s.t1[r] >> 4;
      plane[y * X + x] = static_cast<uint8_t>(to_int((1 - sum) * std::max(a, b)) & 0xff);
    }
  }
}

void ref_method2(const FileSpec& f, const PlaneSpec& s, double k, const Plane& A, const Plane& B, Plane& plane,
                 int X, int Y) {
  struct Cell {
    int64_t o = 0, t = 0, m = 0;
  };
  std::vector<Cell> prev(X), cur(X);
  const double Kc = s.c / 4096.0, U = s.d * 0.5, E = f.e / 4096.0, Fx = f.f / 4096.0;
  const double G = f.g / 4096.0, H = f.h / 4096.0;
  for (int y = 0; y < Y; ++y) {
    for (int x = 0; x < X; ++x) {
      const int v = B[y * X + x], w = A[y * X + x], z = plane[y * X + x];
      int64_t o = prev[x].o, t = prev[x].t;
      if (std::llabs(t - v) >= U) {
        int64_t t2 = t + 7 * v;
        t2 = t2 >= 2048 ? 255 : t2 / 8;
        o = s.t3[t] == 0 ? 0 : to_int(s.t3[t2] * static_cast<double>(o) * (v < t2 ? H : G) / s.t3[t]);
        t = t2;
      }
      int64_t left = o, right = o;
      if (x > 0 && std::llabs(v - prev[x - 1].t) < U) left = (prev[x - 1].o + o) / 2;
      if (x + 1 < X && std::llabs(v - prev[x + 1].t) < U) right = (prev[x + 1].o + o) / 2;
      int64_t n = static_cast<int16_t>(static_cast<uint16_t>((left + right) / 2));
      const int64_t top = s.t3[t] - 1;
      n = top < 0 ? 0 : std::clamp<int64_t>(n, 0, top);
      const double P = s.t3[t] == 0 ? 1.0 : std::pow(1 - n / static_cast<double>(s.t3[t]), Fx);
      const double factor = (1 - E) + (E + Kc) * (1 - P);
      int64_t i = to_int(factor * static_cast<double>(prev[x].m + 7 * w) * 0.125);
      if (i < 0 || i > 255) i = 255;
      cur[x] = {n + 1, t, i};
      const int a = (s.t2[i] * z) >> 12, b = s.t1[i] >> 4;
      plane[y * X + x] = static_cast<uint8_t>(to_int((1 - k) * 255 * std::max(a, b) * 0.00392156862745098) & 0xff);
    }
    std::swap(prev, cur);
  }
}

// ---- running the library -------------------------------------------------

class Planes : public testing::Test {
 protected:
  void TearDown() override {
    ROVU_FreeResource();
    ROVU_SetGeom(2040, 2048);
  }
  void load(const FileSpec& f, int X, int Y, int rank = 0, int fileout = 0) {
    ROVU_SetGeom(X, Y);
    ASSERT_EQ(ROVU_ReadROVU(dir.write("t.rovu", rovutest::build(f)).c_str()), 0);
    ROVU_SetHeadRank(rank);
    ROVU_SetFlagFileout(fileout);
  }
  Plane run(int p, Plane plane) {
    ROVU_ProcessOnePlane(p, plane.data());
    return plane;
  }
  rovutest::TempDir dir;
};

// Each table maps every value to its own table number.
std::vector<uint8_t> numbered_tables(int count) {
  std::vector<uint8_t> t(256 * count);
  for (int i = 0; i < count; ++i) std::fill(t.begin() + 256 * i, t.begin() + 256 * (i + 1), i);
  return t;
}

TEST_F(Planes, ScreenIndexingByHand) {
  const struct {
    int w, h, col_shift, row_shift, reverse, X, Y;
    std::vector<uint8_t> expected;
  } cases[] = {
      // One column further every second row.
      {4, 2, 1, 0, 0, 8, 4, {0, 1, 2, 3, 0, 1, 2, 3,  4, 5, 6, 7, 4, 5, 6, 7,
                             1, 2, 3, 0, 1, 2, 3, 0,  5, 6, 7, 4, 5, 6, 7, 4}},
      // One screen row up per block of two columns.
      {2, 3, 0, 1, 0, 6, 3, {0, 1, 4, 5, 2, 3,  2, 3, 0, 1, 4, 5,  4, 5, 2, 3, 0, 1}},
      // The same, tables in reverse order.
      {2, 3, 0, 1, 1, 6, 3, {0, 5, 2, 1, 4, 3,  4, 3, 0, 5, 2, 1,  2, 1, 4, 3, 0, 5}},
      // A single table stays entry 0 when reversed.
      {1, 1, 3, 5, 1, 3, 2, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    FileSpec f;
    f.plane[2] = {};
    f.plane[2].w = c.w;
    f.plane[2].h = c.h;
    f.plane[2].col_shift = c.col_shift;
    f.plane[2].row_shift = c.row_shift;
    f.plane[2].reverse = c.reverse;
    // Planes 0 and 1 take one table each before plane 2's.
    auto t = numbered_tables(2 + c.w * c.h + 1);
    for (int i = 0; i < c.w * c.h; ++i) std::fill(t.begin() + 256 * (2 + i), t.begin() + 256 * (3 + i), i);
    f.tables = t;
    load(f, c.X, c.Y);
    EXPECT_EQ(run(2, Plane(c.X * c.Y, 200)), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(Planes, ScreenMatchesTheReference) {
  std::mt19937 rng(11);
  // Rows wider and narrower than the 16 columns after which the tables
  // along a row repeat at the latest.
  for (int round = 0; round < 60; ++round) {
    const int X = round < 30 ? 37 : 1 + round % 7, Y = 23;
    FileSpec f;
    for (auto& p : f.plane) {
      p.w = 1 + rng() % 16;
      p.h = 1 + rng() % (16 / p.w);
      const int32_t shifts[] = {0, -3, 1, 2, 5, 17, 0x7fffffff, static_cast<int32_t>(rng() % 1000)};
      p.col_shift = shifts[rng() % 8];
      p.row_shift = shifts[rng() % 8];
      p.reverse = rng() % 2;
    }
    int n = 0;
    for (auto& p : f.plane) n += p.w * p.h;
    f.tables.resize(256 * n);
    for (auto& b : f.tables) b = static_cast<uint8_t>(rng());
    load(f, X, Y);
    Plane in(X * Y);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    for (int p = 0; p < 4; ++p) ASSERT_EQ(run(p, in), ref_screen(f, p, f.tables, in, X, Y)) << round << " plane " << p;
  }
}

// Method 1 with T2 = 0, T3 = 0 and T1[r] = 16 r writes the kernel average A.
FileSpec showing_kernel(const uint8_t kernel[9]) {
  FileSpec f;
  f.extended = true;
  for (auto& p : f.plane) {
    std::copy(kernel, kernel + 9, p.kernel);
    for (int r = 0; r < 256; ++r) p.t1[r] = static_cast<uint16_t>(16 * r);
  }
  return f;
}

TEST_F(Planes, KernelAveragesByHand) {
  Plane ramp(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ramp[4 * y + x] = static_cast<uint8_t>(10 * y + x + 1);
  const struct {
    uint8_t kernel[9];
    Plane in;
    Plane expected;
  } cases[] = {
      // Nine equal weights: the 3 x 3 mean centred on row y - 1.
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, Plane(16, 90), {40, 60, 60, 40, 60, 90, 90, 60, 60, 90, 90, 60, 40, 60, 60, 40}},
      {{7, 7, 7, 7, 7, 7, 7, 7, 7}, Plane(16, 90), {40, 60, 60, 40, 60, 90, 90, 60, 60, 90, 90, 60, 40, 60, 60, 40}},
      // The first weight reads row y - 2, column x - 1.
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, ramp, {0, 0, 0, 0, 0, 1, 2, 3, 0, 1, 2, 3, 0, 11, 12, 13}},
      // The last weight reads row y, column x + 1; the last row reads as 0.
      {{0, 0, 0, 0, 0, 0, 0, 0, 3}, ramp, {2, 3, 4, 0, 12, 13, 14, 0, 22, 23, 24, 0, 0, 0, 0, 0}},
      // Weights summing to 0 give 0.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, ramp, Plane(16, 0)},
  };
  for (const auto& c : cases) {
    load(showing_kernel(c.kernel), 4, 4);
    EXPECT_EQ(run(1, c.in), c.expected);
  }
}

// Shared settings of the hand-worked thermal cases.
FileSpec thermal_file(uint32_t version, uint16_t t2_step) {
  FileSpec f;
  f.extended = true;
  f.version = version;
  for (auto& p : f.plane) {
    std::fill(p.kernel, p.kernel + 9, 1);
    p.c = 4096;
    for (int i = 0; i < 256; ++i) {
      p.t1[i] = static_cast<uint16_t>(16 * i);
      p.t2[i] = static_cast<uint16_t>(4096 + t2_step * i);
      p.t3[i] = 3277;
    }
  }
  return f;
}

TEST_F(Planes, ThermalMethodsByHand) {
  // Uniform 90: A is the 3 x 3 mean above. Method 1, row 0 inside: r = 60,
  // g = 5120, a = 6096 * 90 >> 12 = 133. Row 1: o = 1, s = 3277 / 32768,
  // g = 11093, a = 8396 * 90 >> 12 = 184, (1 - s) * 184 = 165.6.
  FileSpec m1 = thermal_file(0x10000, 100);
  for (auto& p : m1.plane) p.d = 8192;
  load(m1, 4, 4);
  EXPECT_EQ(run(0, Plane(16, 90)),
            (Plane{118, 133, 133, 118, 135, 165, 165, 135, 139, 173, 173, 139, 122, 153, 153, 122}));

  // Method 2 with a threshold no difference reaches: row 0 inside i = 7 * 60
  // / 8 = 52, a = 9296 * 90 >> 12 = 204, 0.93 * 255 * 204 / 255 = 189.7.
  // Row 1: n = 1, i = (1 + 1 / 3277) * 682 / 8 = 85, a = 276, 0.93 * 276 =
  // 256.7, stored as its low byte 0.
  FileSpec m2 = thermal_file(0x20000, 100);
  for (auto& p : m2.plane) p.d = 60000;
  m2.f = 4096;
  load(m2, 4, 4);
  EXPECT_EQ(run(3, Plane(16, 90)), (Plane{154, 189, 189, 154, 198, 0, 0, 198, 203, 9, 9, 203, 169, 212, 212, 169}));
}

// Random tables and parameters, both methods, against the reference.
FileSpec random_file(std::mt19937& rng, uint32_t version) {
  FileSpec f;
  f.extended = true;
  f.version = version;
  f.rovu_id = 3;
  f.e = rng() % 8192;
  f.f = rng() % 16384;
  f.g = rng() % 8192;
  f.h = rng() % 8192;
  for (auto& p : f.plane) {
    p.w = 1 + rng() % 4;
    p.h = 1 + rng() % 4;
    p.col_shift = rng() % 3;
    p.row_shift = rng() % 3;
    p.reverse = rng() % 2;
    for (auto& k : p.kernel) k = rng() % 4 == 0 ? 0 : rng() % 256;
    p.c = rng() % 8192;
    // Small thresholds make equal temperatures and neighbours matter.
    const int spread = rng() % 3;
    p.d = static_cast<uint16_t>(spread == 0 ? rng() % 8 : spread == 1 ? rng() % 64 : rng());
    for (int i = 0; i < 256; ++i) {
      p.t1[i] = static_cast<uint16_t>(rng());
      p.t2[i] = static_cast<uint16_t>(rng() % 16384);
      const int kind = rng() % 16;
      // Zeros, negatives and scales far apart (large history ratios).
      p.t3[i] = static_cast<int16_t>(kind == 0   ? 0
                                     : kind == 1 ? -static_cast<int>(rng() % 3000)
                                     : kind < 6  ? 1 + rng() % 8
                                                 : 1 + rng() % 32767);
    }
  }
  int n = 0;
  for (auto& p : f.plane) n += p.w * p.h;
  f.tables.resize(256 * n);
  for (size_t i = 0; i < f.tables.size(); ++i) f.tables[i] = static_cast<uint8_t>((i & 255) + rng() % 9 - 4);
  return f;
}

Plane smooth_image(std::mt19937& rng, int X, int Y) {
  Plane in(X * Y);
  const int base = rng() % 256;
  for (int y = 0; y < Y; ++y)
    for (int x = 0; x < X; ++x) {
      int v = base + (x * 7 + y * 3) % 60 - 30 + static_cast<int>(rng() % 21) - 10;
      in[y * X + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  if (rng() % 3 == 0)
    for (auto& b : in) b = static_cast<uint8_t>(rng());
  return in;
}

TEST_F(Planes, AllStagesMatchTheReference) {
  std::mt19937 rng(2008);
  const int sizes[][2] = {{19, 13}, {67, 9}, {4, 4}, {1, 7}, {33, 1}, {5, 2}};
  for (int round = 0; round < 48; ++round) {
    const bool second = round % 2;
    const int X = sizes[round % 6][0], Y = sizes[round % 6][1];
    FileSpec f = random_file(rng, second ? 0x20003 : (round % 4 == 0 ? 0x0000 : 0x50001));
    const int rank = rng() % 16, fileout = rng() % 2;
    load(f, X, Y, rank, fileout);
    const double k = fileout ? 0.036 : 0.07;
    for (int p = 0; p < 4; ++p) {
      Plane in = smooth_image(rng, X, Y);
      Plane want = ref_screen(f, p, f.tables, in, X, Y), A, B;
      ref_smooth(want, X, Y, f.plane[p].kernel, A, B);
      if (second)
        ref_method2(f, f.plane[p], k, A, B, want, X, Y);
      else
        ref_method1(f.plane[p], A, want, X, Y);
      ASSERT_EQ(run(p, in), want) << "round " << round << " plane " << p << " " << X << "x" << Y;
    }
  }
}

// Scales far apart, strong rescaling and rows that change temperature drive
// method 2's history beyond 16 bits, where its average wraps.
TEST_F(Planes, ExtremeHistoriesMatchTheReference) {
  std::mt19937 rng(1996);
  const int X = 27, Y = 40;
  for (int round = 0; round < 12; ++round) {
    FileSpec f = random_file(rng, 0x20000);
    f.g = static_cast<uint16_t>(60000 + rng() % 5000);
    f.h = static_cast<uint16_t>(60000 + rng() % 5000);
    for (auto& p : f.plane) {
      p.d = static_cast<uint16_t>(rng() % 3);
      for (auto& t : p.t3) t = static_cast<int16_t>(rng() % 2 ? 1 + rng() % 3 : 32000 + rng() % 767);
    }
    load(f, X, Y);
    for (int p = 0; p < 4; ++p) {
      Plane in(X * Y);
      for (int y = 0; y < Y; ++y)
        for (int x = 0; x < X; ++x) in[y * X + x] = static_cast<uint8_t>((y / (1 + round % 3)) % 2 ? 255 - rng() % 8 : rng() % 8);
      Plane want = ref_screen(f, p, f.tables, in, X, Y), A, B;
      ref_smooth(want, X, Y, f.plane[p].kernel, A, B);
      ref_method2(f, f.plane[p], 0.07, A, B, want, X, Y);
      ASSERT_EQ(run(p, in), want) << "round " << round << " plane " << p;
    }
  }
}

// Planes with few distinct scales (as the colour packages have) take method
// 2's table of factors; zero and negative scales among them, kernels of
// zero weights, saturated, empty, striped and banded inputs, widths that
// leave part of a group of eight, and one plane wide enough for threads. Each file is followed by loads that
// change a single parameter (or the file-out flag, and so the head
// coefficient), which must not be served by the tables made before.
TEST_F(Planes, FewScalesMatchTheReference) {
  std::mt19937 rng(1789);
  const struct {
    int X, Y;
    const char* threads;
  } sizes[] = {{37, 11, "1"}, {2, 5, "1"}, {1, 3, "1"}, {10, 6, "1"}, {130, 4, "1"}, {17, 9, "1"}, {600, 40, "3"}};
  auto input = [&](int X, int Y) {
    switch (rng() % 5) {
      case 0: return Plane(X * Y, 255);
      case 1: return Plane(X * Y, 0);
      case 2: {
        Plane in(X * Y);
        for (int i = 0; i < X * Y; ++i) in[i] = (i / X / 3 + i % X / 5) % 2 ? 255 : 0;
        return in;
      }
      case 3: {
        // Bands of empty rows (level 0, the temperature's history kept)
        // and of faint ones, which read that history.
        Plane in(X * Y);
        for (int i = 0; i < X * Y; ++i) in[i] = i / X / 4 % 2 ? static_cast<uint8_t>(1 + rng() % 24) : 0;
        return in;
      }
      default: return smooth_image(rng, X, Y);
    }
  };
  for (int round = 0; round < 14; ++round) {
    const auto& size = sizes[round % 7];
    const int X = size.X, Y = size.Y;
    setenv("K72_IMAGING_THREADS", size.threads, 1);
    FileSpec f = random_file(rng, 0x20000);
    // No ink stays no ink through the screen, as in the packages.
    for (size_t t = 0; t < f.tables.size(); t += 256) f.tables[t] = 0;
    for (auto& p : f.plane) {
      int16_t scales[5];
      for (auto& v : scales) v = static_cast<int16_t>(rng() % 6 == 0 ? -static_cast<int>(rng() % 50) : rng() % 90);
      const int count = 1 + rng() % 5;
      for (auto& t : p.t3) t = scales[rng() % count];
      p.d = static_cast<uint16_t>(rng() % 40);
      // A kernel of zero weights: its average is 0, so is every level.
      if (rng() % 4 == 0) std::fill(std::begin(p.kernel), std::end(p.kernel), 0);
    }
    // Then each kind of change in turn, from the load before.
    for (int variant = 0; variant < 8; ++variant) {
      int fileout = 0;
      if (variant > 0) {
        PlaneSpec& q = f.plane[rng() % 4];
        switch (variant - 1) {
          case 0: q.t3[rng() % 256] = static_cast<int16_t>(1 + rng() % 90); break;
          case 1: q.c = static_cast<uint16_t>(q.c + 1 + rng() % 500); break;
          case 2: f.e = static_cast<uint16_t>(f.e + 1 + rng() % 500); break;
          case 3: f.f = static_cast<uint16_t>(f.f + 1 + rng() % 500); break;
          case 4: q.t1[rng() % 256] ^= static_cast<uint16_t>(1 + rng() % 4096); break;
          case 5: q.t2[rng() % 256] ^= static_cast<uint16_t>(1 + rng() % 4096); break;
          default: fileout = 1; break;
        }
      }
      load(f, X, Y, 0, fileout);
      const double k = fileout ? 0.036 : 0.07;
      for (int p = 0; p < 4; ++p) {
        Plane in = input(X, Y);
        Plane want = ref_screen(f, p, f.tables, in, X, Y), A, B;
        ref_smooth(want, X, Y, f.plane[p].kernel, A, B);
        ref_method2(f, f.plane[p], k, A, B, want, X, Y);
        ASSERT_EQ(run(p, in), want) << "round " << round << " variant " << variant << " plane " << p << " " << X
                                    << "x" << Y;
      }
    }
  }
  unsetenv("K72_IMAGING_THREADS");
}

// Stages split over threads (bands of rows and columns, method 2's tiles
// of column bands waiting for their neighbours) give the reference's bits.
TEST_F(Planes, ThreadsGiveTheSameResult) {
  std::mt19937 rng(404);
  // Too narrow for method 2 to split; two bands; three or four bands over
  // several blocks of rows and a partial one; seven bands in under two
  // blocks.
  const struct {
    int X, Y;
  } sizes[] = {{300, 130}, {513, 131}, {1100, 200}, {2040, 70}};
  for (const auto& size : sizes) {
    const int X = size.X, Y = size.Y;
    for (const char* threads : {"3", "4", "16"}) {
      setenv("K72_IMAGING_THREADS", threads, 1);
      for (uint32_t version : {0x10000u, 0x20000u}) {
        FileSpec f = random_file(rng, version);
        for (auto& p : f.plane) p.d = static_cast<uint16_t>(rng() % 40);
        load(f, X, Y, 2, 0);
        for (int p = 0; p < 4; ++p) {
          Plane in = smooth_image(rng, X, Y);
          Plane want = ref_screen(f, p, f.tables, in, X, Y), A, B;
          ref_smooth(want, X, Y, f.plane[p].kernel, A, B);
          if (version == 0x20000u)
            ref_method2(f, f.plane[p], 0.07, A, B, want, X, Y);
          else
            ref_method1(f.plane[p], A, want, X, Y);
          ASSERT_EQ(run(p, in), want) << X << " x " << Y << ", " << threads << " threads, version " << version
                                      << " plane " << p;
        }
      }
    }
  }
  unsetenv("K72_IMAGING_THREADS");
}

TEST_F(Planes, WithoutExtendedSectionOnlyTheScreenRuns) {
  FileSpec f;
  f.tables = rovutest::identity_tables(4);
  for (int i = 0; i < 256; ++i) f.tables[256 * 1 + i] = static_cast<uint8_t>(255 - i);
  load(f, 5, 3);
  Plane in = {0, 1, 2, 3, 4, 100, 101, 102, 103, 104, 250, 251, 252, 253, 254};
  Plane want = in;
  for (auto& v : want) v = static_cast<uint8_t>(255 - v);
  EXPECT_EQ(run(1, in), want);
  EXPECT_EQ(run(0, in), in);
  EXPECT_EQ(ROVU_GetWPDMID(), 0);
}

}  // namespace
