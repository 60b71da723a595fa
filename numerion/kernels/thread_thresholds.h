// Sizes from which the kernels hand work to the pool's threads (when it has more than one).
// Measured with bench/speed_table.cpp on the development machine (15 cores).
#pragma once

#include <cstddef>

namespace bigarith::kernels {

// Transform products (and wrap-around products) of at least this many limbs in all.
inline constexpr size_t kNttThreadedLimbs = size_t{1} << 15;

// Decimal output and input: halves of at least this many limbs are converted side by side.
inline constexpr size_t kRadixThreadedLimbs = size_t{1} << 13;

// The primality test's trials run side by side from this length of the operand on.
inline constexpr size_t kPrimeThreadedLimbs = 16;

}  // namespace bigarith::kernels
