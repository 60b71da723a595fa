// Random digit bytes. The generator is seeded once per process: re-seeding from a millisecond
// tick on every call would hand out the same bytes to calls made within one millisecond.
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>
#include <vector>

#include "numerion/BigArith.h"

namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 generator = [] {
    const auto ticks =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
    std::vector<uint32_t> seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    try {
      std::random_device device;
      for (int i = 0; i < 8; ++i) seed.push_back(device());
    } catch (const std::exception&) {
      // No entropy source: the wall clock still differs between runs.
      const auto now = std::chrono::system_clock::now().time_since_epoch().count();
      seed.push_back(static_cast<uint32_t>(now));
      seed.push_back(static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32));
    }
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  return generator;
}

}  // namespace

void BigRandomFill(BigNum& num) {
  if (num.Size == 0) return;
  num.Digits.assign(static_cast<size_t>(num.Size), 0);
  auto& generator = Generator();
  uint64_t bits = 0;
  for (int32_t i = 0; i < num.Size; ++i) {
    if (i % 8 == 0) bits = generator();
    num.Digits[i] = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
}
