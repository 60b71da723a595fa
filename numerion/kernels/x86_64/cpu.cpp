#include "numerion/kernels/x86_64/cpu.h"

namespace bigarith::x86_64 {

bool HaveMulx() {
  // The explicit init makes the answer right even when a static constructor asks first.
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
  }();
  return have;
}

}  // namespace bigarith::x86_64
