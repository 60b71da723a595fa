// Lets a test refuse large blocks of memory, so the paths for memory that cannot be had run for
// real. The executable that links refuse_large_blocks.cpp has its global operator new replaced.
#pragma once

#include <cstddef>

// While alive, every request for more than `limit` bytes fails with std::bad_alloc.
class RefuseLargeBlocks {
 public:
  explicit RefuseLargeBlocks(size_t limit);
  ~RefuseLargeBlocks();
  RefuseLargeBlocks(const RefuseLargeBlocks&) = delete;
  RefuseLargeBlocks& operator=(const RefuseLargeBlocks&) = delete;
};
