// Heap bytes in use in this process, counted by the allocation functions the
// benchmark program puts in front of the C library's (every library loaded
// into the process allocates through them). Sizes are the usable sizes of
// the blocks, so the counter sees what the allocator really hands out.
#pragma once

#include <cstddef>

namespace bench::heap {

// False in builds where another allocator replaces the C library's (the
// sanitizers): nothing is counted then.
bool counting();
std::size_t in_use();
// The highest in_use() since the last reset_peak().
std::size_t peak();
void reset_peak();

}  // namespace bench::heap
