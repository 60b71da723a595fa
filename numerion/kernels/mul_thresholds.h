// Operand sizes, in limbs, at which each multiplication algorithm starts to beat the one below
// it. Measured with bench/fastmul_bench.cpp (the Tune benchmarks) on the development machine.
#pragma once

#include <cstddef>

namespace bigarith::kernels {

// Products: the smaller operand's length decides.
inline constexpr size_t kMulKaratsubaThreshold = 20;
inline constexpr size_t kMulToom3Threshold = 200;
inline constexpr size_t kMulNttThreshold = 1024;

// Squares.
inline constexpr size_t kSqrKaratsubaThreshold = 80;
inline constexpr size_t kSqrToom3Threshold = 200;
inline constexpr size_t kSqrNttThreshold = 1024;

// Longest product the transform takes in one piece (its buffers are about 7 limbs per limb of
// product); longer ones are split by Karatsuba first.
inline constexpr size_t kNttMaxProductLimbs = size_t{1} << 23;

}  // namespace bigarith::kernels
