// Bounded mutation replay of the conversion data reader: every mutant is
// refused with a negative answer or read and processed within its bytes
// (the sanitizer build checks the reads).
#include <gtest/gtest.h>

#include <random>

#include "rovu_builder.h"
#include "rovu_fuzz.h"

namespace {

std::vector<uint8_t> seed_file(std::mt19937& rng, bool extended, uint32_t version) {
  rovutest::FileSpec s;
  s.extended = extended;
  s.version = version;
  for (auto& p : s.plane) {
    p.w = 1 + rng() % 4;
    p.h = 1 + rng() % 4;
    p.col_shift = rng() % 3;
    p.row_shift = rng() % 3;
    p.reverse = rng() % 2;
    for (auto& k : p.kernel) k = static_cast<uint8_t>(rng());
    p.c = static_cast<uint16_t>(rng());
    p.d = static_cast<uint16_t>(rng() % 64);
    for (int i = 0; i < 256; ++i) {
      p.t1[i] = static_cast<uint16_t>(rng());
      p.t2[i] = static_cast<uint16_t>(rng());
      p.t3[i] = static_cast<int16_t>(rng());
    }
  }
  s.e = static_cast<uint16_t>(rng());
  s.f = static_cast<uint16_t>(rng());
  return rovutest::build(s);
}

void mutate(std::mt19937& rng, std::vector<uint8_t>& b) {
  static const uint32_t kInteresting[] = {0, 1, 16, 17, 255, 256, 0x7fffffff, 0x80000000u, 0xffffffffu, 0x10000};
  const int edits = 1 + rng() % 4;
  for (int e = 0; e < edits && !b.empty(); ++e) {
    switch (rng() % 5) {
      case 0:  // a header field
      {
        size_t at = 4 * (rng() % 34);
        if (at + 4 <= b.size()) rovutest::put32(b, at, kInteresting[rng() % 10]);
        break;
      }
      case 1:
        b[rng() % b.size()] = static_cast<uint8_t>(rng());
        break;
      case 2:
        b.resize(rng() % (b.size() + 1));
        break;
      case 3:
        b.insert(b.end(), rng() % 600, static_cast<uint8_t>(rng()));
        break;
      default:
        b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
  }
}

TEST(RovuFuzzReplay, MutantsAreRefusedOrReadSafely) {
  std::mt19937 rng(0x4b3732);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> b = seed_file(rng, round % 3 != 0, round % 2 ? 0x20000 : 0x10000);
    mutate(rng, b);
    int rc = rovutest::fuzz_one(b.data(), b.size());
    ASSERT_TRUE(rc == 0 || rc == -22) << "round " << round << " answer " << rc;
    (rc == 0 ? accepted : refused)++;
  }
  // Both outcomes must be exercised for the replay to mean anything.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
