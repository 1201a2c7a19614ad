// Tone curves against a separately written natural spline: second
// derivatives by Cramer's rule, the symmetric evaluation form, long double.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "k72rovu.h"

namespace {

struct Curve {
  int b1, b2;    // base points 0..255
  int a1, a2;    // adjustments in hundredths
};

// Expected table entry j for a curve; `near_tie` tells that the exact value
// sits within rounding noise of a step boundary.
struct Expected {
  int value;
  bool near_tie;
  long double spline;
};

Expected reference(const Curve& c, int j) {
  const long double xs[4] = {0.0L, c.b1 / 255.0L, c.b2 / 255.0L, 1.0L};
  const long double ys[4] = {0.0L, xs[1] + c.a1 / 100.0L, xs[2] + c.a2 / 100.0L, 1.0L};
  long double h[3], slope[3];
  for (int k = 0; k < 3; ++k) {
    h[k] = xs[k + 1] - xs[k];
    slope[k] = (ys[k + 1] - ys[k]) / h[k];
  }
  const long double r1 = 6 * (slope[1] - slope[0]), r2 = 6 * (slope[2] - slope[1]);
  const long double a11 = 2 * (h[0] + h[1]), a12 = h[1], a22 = 2 * (h[1] + h[2]);
  const long double det = a11 * a22 - a12 * a12;
  const long double M[4] = {0, (r1 * a22 - a12 * r2) / det, (a11 * r2 - a12 * r1) / det, 0};
  const long double x = j / 255.0L;
  int k = 0;
  while (k < 2 && xs[k + 1] < x) ++k;
  const long double A = (xs[k + 1] - x) / h[k], B = 1 - A;
  long double v = A * ys[k] + B * ys[k + 1] + ((A * A * A - A) * M[k] + (B * B * B - B) * M[k + 1]) * h[k] * h[k] / 6;
  const long double s = v;
  if (v < 0) v = 0;
  if (v > 1) v = 1;
  const long double w = v * 255 + 0.5L;
  const long double fl = std::floor(w);
  return {static_cast<int>(fl), w - fl < 1e-7L || fl + 1 - w < 1e-7L, s};
}

// Settings a1..a8 so that the curves get the wanted adjustments:
// cyan (s2, s4), magenta (s1, s3), yellow (s0, s2), black (s3, s5), with
// s0 = a3, s1 = a2, s2 = a7, s3 = a6, s4 = a5, s5 = a8.
void build(const Curve curves[4], const int s[6]) {
  ROVU_SetNCA2Setting(99, s[1], s[0], 99, s[4], s[3], s[2], s[5]);
  NCA2_SetBaseA(curves[0].b1, curves[0].b2, curves[1].b1, curves[1].b2, curves[2].b1, curves[2].b2, curves[3].b1,
                curves[3].b2);
  NCA2_makeNCA2GammaTable();
}

void expect_curves(const Curve curves[4]) {
  const BYTE* t = NCA2_GetGammaTable();
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 256; ++j) {
      Expected e = reference(curves[c], j);
      int got = t[256 * c + j];
      if (e.near_tie)
        EXPECT_LE(std::abs(got - e.value), 1) << "curve " << c << " j " << j;
      else
        EXPECT_EQ(got, e.value) << "curve " << c << " j " << j;
    }
}

// The adjustments each curve takes from s0..s5.
void curves_from(const int base[8], const int s[6], Curve out[4]) {
  const int adj[4][2] = {{s[2], s[4]}, {s[1], s[3]}, {s[0], s[2]}, {s[3], s[5]}};
  for (int c = 0; c < 4; ++c) out[c] = {base[2 * c], base[2 * c + 1], adj[c][0], adj[c][1]};
}

TEST(GammaTable, LinearIsIdentityAndSurvivesUntilRebuilt) {
  NCA2_makeLinearGammaTable();
  const BYTE* t = NCA2_GetGammaTable();
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(t[256 * c + j], j);
  EXPECT_EQ(NCA2_GetGammaTable(), t);
}

TEST(GammaTable, PointsOnTheDiagonalGiveTheIdentity) {
  const int base[8] = {64, 192, 64, 192, 64, 192, 64, 192}, s[6] = {};
  Curve c[4];
  curves_from(base, s, c);
  build(c, s);
  const BYTE* t = NCA2_GetGammaTable();
  for (int j = 0; j < 1024; ++j) ASSERT_EQ(t[j], j & 255) << j;
}

TEST(GammaTable, RaisedFirstPointLiftsTheCurveThere) {
  // s2 is cyan's first adjustment: +10 lifts cyan at x1 = 64 by 25.5 steps.
  const int base[8] = {64, 192, 64, 192, 64, 192, 64, 192}, s[6] = {0, 0, 10, 0, 0, 0};
  Curve c[4];
  curves_from(base, s, c);
  build(c, s);
  const BYTE* cyan = NCA2_GetGammaTable();
  EXPECT_TRUE(cyan[64] == 64 + 25 || cyan[64] == 64 + 26) << int(cyan[64]);
  EXPECT_EQ(cyan[0], 0);
  EXPECT_EQ(cyan[255], 255);
  const BYTE* magenta = cyan + 256;
  EXPECT_EQ(magenta[64], 64);  // magenta takes s1 and s3
  expect_curves(c);
}

TEST(GammaTable, OvershootIsClampedToTheRange) {
  const int base[8] = {40, 215, 40, 215, 90, 160, 30, 120}, s[6] = {-40, -50, 45, 50, -45, 20};
  Curve c[4];
  curves_from(base, s, c);
  // The reference must leave the range on both sides somewhere.
  bool below = false, above = false;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 256; ++j) {
      long double v = reference(c[k], j).spline;
      below |= v < 0;
      above |= v > 1;
    }
  ASSERT_TRUE(below && above);
  build(c, s);
  expect_curves(c);
}

TEST(GammaTable, RandomPointsMatchTheReference) {
  std::mt19937 rng(72);
  for (int round = 0; round < 40; ++round) {
    int base[8], s[6];
    for (int k = 0; k < 4; ++k) {
      int a = 1 + static_cast<int>(rng() % 252);
      int b = a + 1 + static_cast<int>(rng() % (254 - a));
      base[2 * k] = a;
      base[2 * k + 1] = b;
    }
    for (int& v : s) v = static_cast<int>(rng() % 61) - 30;
    Curve c[4];
    curves_from(base, s, c);
    build(c, s);
    expect_curves(c);
  }
}

TEST(GammaTable, OnlyTheLowByteOfABasePointCounts) {
  const int s[6] = {5, -5, 7, -7, 3, -3};
  const int base[8] = {50, 200, 60, 190, 70, 180, 80, 170};
  Curve c[4];
  curves_from(base, s, c);
  ROVU_SetNCA2Setting(0, s[1], s[0], 0, s[4], s[3], s[2], s[5]);
  NCA2_SetBaseA(50 + 256, 200 - 512, 60, 190, 70 + 1024, 180, 80, 170 + 256);
  NCA2_makeNCA2GammaTable();
  expect_curves(c);
}

}  // namespace
