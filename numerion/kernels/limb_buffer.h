// Work limbs on the stack up to a fixed count and on the heap beyond it: at small sizes an
// allocation costs more than the arithmetic it serves.
#pragma once

#include <array>
#include <vector>

#include "numerion/kernels/limb.h"

namespace bigarith::kernels {

template <size_t kStackLimbs>
class LimbBuffer {
 public:
  // n limbs, not initialized when they fit on the stack.
  explicit LimbBuffer(size_t n) {
    if (n > kStackLimbs) {
      heap_.resize(n);
      limbs_ = heap_;
    } else {
      limbs_ = std::span(stack_).first(n);
    }
  }
  LimbBuffer(const LimbBuffer&) = delete;
  LimbBuffer& operator=(const LimbBuffer&) = delete;

  // The next n limbs of the buffer, in order.
  std::span<Limb> Take(size_t n) {
    assert(used_ + n <= limbs_.size());
    const std::span<Limb> s = limbs_.subspan(used_, n);
    used_ += n;
    return s;
  }

 private:
  std::array<Limb, kStackLimbs> stack_;
  std::vector<Limb> heap_;
  std::span<Limb> limbs_;
  size_t used_ = 0;
};

}  // namespace bigarith::kernels
