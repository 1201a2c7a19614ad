// Kept memory: blocks given back are taken again, the pool never holds more
// than the most that was in use at once, and a quiet pool is emptied.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "k72/kept_memory.h"

namespace {

using namespace std::chrono_literals;
namespace kept = k72::kept;

class KeptMemory : public testing::Test {
 protected:
  void SetUp() override {
    kept::release_free();
    base = kept::figures();
  }
  void TearDown() override {
    kept::set_idle_release(30s);
    kept::release_free();
  }
  kept::Figures base;
};

TEST_F(KeptMemory, AGivenBlockIsTakenAgainWithItsContents) {
  constexpr size_t kSize = 3 << 20;
  auto* a = static_cast<unsigned char*>(kept::take(kSize));
  ASSERT_NE(a, nullptr);
  std::memset(a, 0x5A, kSize);
  kept::give(a, kSize);
  EXPECT_EQ(kept::figures().free, base.free + kSize);
  auto* again = static_cast<unsigned char*>(kept::take(kSize));
  EXPECT_EQ(again, a);
  EXPECT_EQ(again[kSize - 1], 0x5A);  // not cleared: the taker writes what it reads
  // Another size is another block.
  void* other = kept::take(kSize + 1);
  EXPECT_NE(other, a);
  kept::give(other, kSize + 1);
  kept::give(again, kSize);
  kept::give(nullptr, 10);  // ignored
  EXPECT_EQ(kept::figures().held, base.held);
}

TEST_F(KeptMemory, ThePoolNeverGrowsBeyondTheMostHeldAtOnce) {
  // Two blocks held at once: both are kept.
  void* a = kept::take(1 << 20);
  void* b = kept::take(1 << 20);
  kept::give(a, 1 << 20);
  kept::give(b, 1 << 20);
  const size_t most = kept::figures().high_water;
  EXPECT_EQ(kept::figures().free, size_t{2} << 20);
  // Other sizes (another thread count, say) replace old free blocks rather
  // than pile up beside them.
  for (size_t size : {size_t{700} << 10, size_t{900} << 10, size_t{1500} << 10, size_t{600} << 10}) {
    void* c = kept::take(size);
    ASSERT_NE(c, nullptr);
    const kept::Figures f = kept::figures();
    EXPECT_LE(f.held + f.free, f.high_water) << size;
    kept::give(c, size);
  }
  EXPECT_EQ(kept::figures().high_water, most);
  EXPECT_LE(kept::figures().free, most);
  kept::release_free();
  EXPECT_EQ(kept::figures().free, 0u);
}

TEST_F(KeptMemory, AQuietPoolIsEmptied) {
  kept::set_idle_release(50ms);
  void* a = kept::take(1 << 20);
  kept::give(a, 1 << 20);
  EXPECT_GT(kept::figures().free, 0u);
  for (int i = 0; i < 200 && kept::figures().free != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(kept::figures().free, 0u);
}

TEST_F(KeptMemory, SlotsAreSharedByName) {
  void*& s = kept::slot("kept-memory-test/1");
  EXPECT_EQ(s, nullptr);
  static int value;
  s = &value;
  EXPECT_EQ(kept::slot("kept-memory-test/1"), &value);
  EXPECT_EQ(kept::slot("kept-memory-test/2"), nullptr);
}

}  // namespace
