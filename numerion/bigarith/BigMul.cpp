// Multiplication and integer power of records.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/bigarith/MemoryBudget.h"
#include "numerion/kernels/limb_buffer.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/mul_thresholds.h"
#include "numerion/kernels/pow.h"
#include "numerion/kernels/shift.h"

using bigarith::Limb;
using bigarith::LoadLimbs;
namespace kernels = bigarith::kernels;

namespace {

constexpr uint64_t kMaxRecordBits = uint64_t{std::numeric_limits<int32_t>::max()} * 8;

void SetSmall(BigNum& num, uint8_t value) {
  BigAlloc(num, 1);
  num.Digits[0] = value;
}

// An upper bound on log2(a), tight to about 2^-60 relative, for normalized a.
long double Log2Above(std::span<const Limb> a) {
  const size_t n = a.size();
  if (n == 1) return std::log2(static_cast<long double>(a[0]) + 1);
  const long double top =
      std::ldexp(static_cast<long double>(a[n - 1]), 64) + static_cast<long double>(a[n - 2]) + 1;
  return std::log2(top) + 64.0L * static_cast<long double>(n - 2);
}

// r[0, na + nb) := a b, row by row, inlined: for operands of a few limbs the call and the loop
// set-up of the general schoolbook are most of the cost.
inline void MulTiny(Limb* r, const Limb* a, size_t na, const Limb* b, size_t nb) {
  Limb carry = 0;
  for (size_t i = 0; i < na; ++i) {
    const kernels::DLimb t = static_cast<kernels::DLimb>(a[i]) * b[0] + carry;
    r[i] = static_cast<Limb>(t);
    carry = static_cast<Limb>(t >> kernels::kLimbBits);
  }
  r[na] = carry;
  for (size_t j = 1; j < nb; ++j) {
    carry = 0;
    for (size_t i = 0; i < na; ++i) {
      const kernels::DLimb t = static_cast<kernels::DLimb>(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<Limb>(t);
      carry = static_cast<Limb>(t >> kernels::kLimbBits);
    }
    r[na + j] = carry;
  }
}

// <c2, c1, c0> += x y.
[[gnu::always_inline]] inline void AddProduct(Limb x, Limb y, Limb& c0, Limb& c1, Limb& c2) {
  const kernels::DLimb p = static_cast<kernels::DLimb>(x) * y;
  unsigned char carry = 0;
  c0 = kernels::AddCarry(c0, static_cast<Limb>(p), carry);
  c1 = kernels::AddCarry(c1, static_cast<Limb>(p >> kernels::kLimbBits), carry);
  c2 += carry;
}

// r[0, 2N) := a b for a and b of N limbs each, a column at a time into a three-limb sum and
// unrolled for N known when compiling: one add-with-carry chain per product and no stores but
// the result's, where rows would reload and store every limb of the row they add into.
template <size_t N>
[[gnu::noinline]] void MulFixed(Limb* r, const Limb* a, const Limb* b) {
  Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 16
  for (size_t k = 0; k < 2 * N - 1; ++k) {
    const size_t lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
#pragma GCC unroll 16
    for (size_t i = lo; i <= hi; ++i) AddProduct(a[i], b[k - i], c0, c1, c2);
    r[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  r[2 * N - 1] = c0;
}

// r[0, 2N) := a a the same way, each product a[i] a[j] with i < j once and doubled in its
// column, so a little over half the multiplications.
template <size_t N>
[[gnu::noinline]] void SqrFixed(Limb* r, const Limb* a) {
  Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 16
  for (size_t k = 0; k < 2 * N - 1; ++k) {
    const size_t lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
    const size_t end = std::min(hi + 1, (k + 1) / 2);  // the i with i < k - i
    Limb d0 = 0, d1 = 0, d2 = 0;
#pragma GCC unroll 16
    for (size_t i = lo; i < end; ++i) AddProduct(a[i], a[k - i], d0, d1, d2);
    // The column's off-diagonal sum is below 2^191, so doubling it keeps three limbs.
    unsigned char carry = 0;
    d0 = kernels::AddCarry(d0, d0, carry);
    d1 = kernels::AddCarry(d1, d1, carry);
    d2 = kernels::AddCarry(d2, d2, carry);
    carry = 0;
    c0 = kernels::AddCarry(c0, d0, carry);
    c1 = kernels::AddCarry(c1, d1, carry);
    c2 = kernels::AddCarry(c2, d2, carry);
    if (k % 2 == 0) AddProduct(a[k / 2], a[k / 2], c0, c1, c2);
    r[k] = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
  }
  r[2 * N - 1] = c0;
}

// Balanced products and squares of 3 to 8 limbs through MulFixed and SqrFixed; false for
// other lengths.
bool MulBalanced(Limb* r, const Limb* a, const Limb* b, size_t n, bool square) {
  switch (n) {
    case 3:
      square ? SqrFixed<3>(r, a) : MulFixed<3>(r, a, b);
      return true;
    case 4:
      square ? SqrFixed<4>(r, a) : MulFixed<4>(r, a, b);
      return true;
    case 5:
      square ? SqrFixed<5>(r, a) : MulFixed<5>(r, a, b);
      return true;
    case 6:
      square ? SqrFixed<6>(r, a) : MulFixed<6>(r, a, b);
      return true;
    case 7:
      square ? SqrFixed<7>(r, a) : MulFixed<7>(r, a, b);
      return true;
    case 8:
      square ? SqrFixed<8>(r, a) : MulFixed<8>(r, a, b);
      return true;
    default:
      return false;
  }
}

// r[0, 4) := a b for a and b of two limbs each (the top ones may be zero), straight-line;
// returns the limbs up to the top non-zero one (0 for zero).
inline size_t Mul2By2(Limb* r, const Limb* a, const Limb* b) {
  using kernels::DLimb;
  constexpr int kBits = kernels::kLimbBits;
  const DLimb p00 = static_cast<DLimb>(a[0]) * b[0], p01 = static_cast<DLimb>(a[0]) * b[1];
  const DLimb p10 = static_cast<DLimb>(a[1]) * b[0], p11 = static_cast<DLimb>(a[1]) * b[1];
  r[0] = static_cast<Limb>(p00);
  // Column 1 and its carries: each sum of a product and a limb fits in 128 bits.
  const DLimb c1 = (p00 >> kBits) + static_cast<Limb>(p01);
  const DLimb c1b = static_cast<Limb>(c1) + static_cast<DLimb>(static_cast<Limb>(p10));
  r[1] = static_cast<Limb>(c1b);
  const DLimb c2 = p11 + (p01 >> kBits) + (p10 >> kBits) + (c1 >> kBits) + (c1b >> kBits);
  const Limb r2 = static_cast<Limb>(c2), r3 = static_cast<Limb>(c2 >> kBits);
  r[2] = r2;
  r[3] = r3;
  return r3 != 0 ? 4 : r2 != 0 ? 3 : r[1] != 0 ? 2 : r[0] != 0 ? 1 : 0;
}

// The value of 1 to 16 bytes as two limbs.
inline void LoadTwo(const BigNum& num, Limb* x) {
  const size_t n = static_cast<size_t>(num.Size);
  const uint8_t* d = num.Digits.data();
  if (n > kernels::kLimbBytes) {
    std::memcpy(x, d, kernels::kLimbBytes);
    x[1] = bigarith::LoadShort(d + kernels::kLimbBytes, n - kernels::kLimbBytes);
  } else {
    x[0] = bigarith::LoadShort(d, n);
    x[1] = 0;
  }
}

}  // namespace

int32_t BigMul(const BigNum& A, const BigNum& B, BigNum& P) {
  const bool square = &A == &B;
  if (A.Size >= 1 && B.Size >= 1 && A.Size <= 16 && B.Size <= 16) {
    // Up to two limbs each: zero bytes on top change no limb, so nothing is trimmed first.
    Limb x[2], y[2], product[4];
    LoadTwo(A, x);
    if (square) {
      y[0] = x[0];
      y[1] = x[1];
    } else {
      LoadTwo(B, y);
    }
    bigarith::StoreValue(product, Mul2By2(product, x, y), P);
    return 0;
  }
  const size_t bytes_a = bigarith::UsedBytes(A);
  const size_t bytes_b = square ? bytes_a : bigarith::UsedBytes(B);
  if (bytes_a == 0 || bytes_b == 0) {
    SetSmall(P, 0);
    return 0;
  }
  const size_t na = kernels::LimbsForBytes(bytes_a), nb = kernels::LimbsForBytes(bytes_b);
  // Below the Karatsuba thresholds the product goes straight to the schoolbook on stack limbs:
  // there the allocations and the dispatch would cost more than the arithmetic.
  constexpr size_t kStackLimbs = kernels::kSqrKaratsubaThreshold;
  constexpr size_t kTinyLimbs = 4;
  static_assert(kernels::kMulKaratsubaThreshold <= kStackLimbs);
  if (square
          ? na < kernels::kSqrKaratsubaThreshold
          : std::min(na, nb) < kernels::kMulKaratsubaThreshold && std::max(na, nb) <= kStackLimbs) {
    Limb a[kStackLimbs], b[kStackLimbs], product[2 * kStackLimbs];
    // The top limbs are non-zero, so the product has na + nb limbs or one fewer.
    const size_t shorter = std::min(na, nb), longer = std::max(na, nb);
    if (!square && shorter == 1 && longer > 2) {
      // By one limb: the longer factor's bytes go straight into the row, never staged.
      const bool a_longer = na >= nb;
      const BigNum& L = a_longer ? A : B;
      const size_t bytes = a_longer ? bytes_a : bytes_b;
      const Limb m =
          bigarith::LoadShort((a_longer ? B : A).Digits.data(), a_longer ? bytes_b : bytes_a);
      const uint8_t* src = L.Digits.data();
      Limb carry = 0;
      auto step = [&](size_t i, Limb x) {
        const kernels::DLimb t = static_cast<kernels::DLimb>(x) * m + carry;
        product[i] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> kernels::kLimbBits);
      };
      const size_t full = bytes / kernels::kLimbBytes;
      for (size_t i = 0; i < full; ++i) {
        Limb x;
        std::memcpy(&x, src + i * kernels::kLimbBytes, kernels::kLimbBytes);
        step(i, x);
      }
      if (full < longer) {
        step(full, bigarith::LoadShort(src + full * kernels::kLimbBytes,
                                       bytes - full * kernels::kLimbBytes));
      }
      product[longer] = carry;
      bigarith::StoreValue(product, longer + (carry != 0 ? 1 : 0), P);
      return 0;
    }
    bigarith::LoadBytes(A.Digits.data(), bytes_a, a);
    const Limb* y = a;
    if (!square) {
      bigarith::LoadBytes(B.Digits.data(), bytes_b, b);
      y = b;
    }
    if (longer <= 2) {
      const Limb x2[2] = {a[0], na == 2 ? a[1] : 0}, y2[2] = {y[0], nb == 2 ? y[1] : 0};
      bigarith::StoreValue(product, Mul2By2(product, x2, y2), P);
      return 0;
    }
    // The longer factor first, as the schoolbook wants it.
    const Limb* const lo = na >= nb ? a : y;
    const Limb* const sh = na >= nb ? y : a;
    if (na == nb && MulBalanced(product, a, y, na, square)) {
      // balanced and short: done unrolled
    } else if (shorter <= kTinyLimbs &&
               (longer <= kTinyLimbs || (!square && longer <= 4 * kTinyLimbs))) {
      MulTiny(product, lo, longer, sh, shorter);
    } else if (square) {
      kernels::mul_detail::SqrSchoolbook(std::span(product, 2 * na), std::span(a, na));
    } else {
      kernels::mul_detail::MulSchoolbook(std::span(product, na + nb), std::span(lo, longer),
                                         std::span(sh, shorter));
    }
    const size_t n = na + nb - (product[na + nb - 1] == 0 ? 1 : 0);
    bigarith::StoreValue(product, n, P);
    return 0;
  }
  // The product's limbs and then its record: fail before the system starts to swap.
  bigarith::EnsureMemoryFor(uint64_t{na + nb} * kernels::kLimbBytes * 2);
  // None of these limbs is read before it is written: no zero-filling.
  const std::unique_ptr<Limb[]> work(new Limb[(square ? na : na + nb) + na + nb]);
  const std::span<Limb> a(work.get(), na);
  bigarith::LoadBytes(A.Digits.data(), bytes_a, a.data());
  std::span<Limb> b = a;
  if (!square) {
    b = std::span(work.get() + na, nb);
    bigarith::LoadBytes(B.Digits.data(), bytes_b, b.data());
  }
  const std::span<Limb> product(b.data() + b.size(), na + nb);
  kernels::Mul(product, a, b);
  const size_t n = na + nb - (product[na + nb - 1] == 0 ? 1 : 0);
  bigarith::StoreValue(product.data(), n, P);
  return 0;
}

int32_t BigPow(const BigNum& A, const BigNum& B, BigNum& P) {
  try {
    std::vector<Limb> a = LoadLimbs(A);
    a.resize(kernels::NormLength(a));
    const std::vector<Limb> exponent = LoadLimbs(B);
    const size_t ne = kernels::NormLength(exponent);
    if (ne == 0 || (a.size() == 1 && a[0] == 1)) {
      SetSmall(P, 1);  // A^0 = 1 for every A, zero included; 1^B = 1
      return 0;
    }
    if (a.empty()) {
      SetSmall(P, 0);
      return 0;
    }
    // A >= 2 from here, so A^B has at least B bits: an exponent beyond 64 bits cannot be held.
    if (ne > 1) return ENOMEM;
    const uint64_t e = exponent[0];

    // A = odd * 2^zeros: the power of two is a shift at the end.
    size_t low = 0;
    while (a[low] == 0) ++low;
    const size_t zeros = low * 64 + static_cast<size_t>(std::countr_zero(a[low]));
    std::vector<Limb> odd(a.size() - zeros / 64);
    kernels::RShift(odd, std::span(a).subspan(zeros / 64), static_cast<int>(zeros % 64));
    odd.resize(kernels::NormLength(odd));
    a.clear();
    a.shrink_to_fit();

    // Size the result before computing it: more than a record holds, or than memory gives,
    // is the out-of-memory failure, at once.
    const long double odd_bits =
        odd.size() == 1 && odd[0] == 1
            ? 0.0L
            : static_cast<long double>(e) * Log2Above(odd) * (1.0L + 1e-15L) + 2;
    const long double shift_bits = static_cast<long double>(e) * static_cast<long double>(zeros);
    if (odd_bits + shift_bits > static_cast<long double>(kMaxRecordBits)) return ENOMEM;
    const uint64_t shift = e * zeros;
    const size_t odd_limbs = static_cast<size_t>(odd_bits / 64) + 2;
    const size_t result_limbs = odd_limbs + shift / 64 + 1;
    // Two buffers and the squarings' work space (under 2 of them) for the odd part, then the
    // record of the shifted result.
    const uint64_t need = (4 * uint64_t{odd_limbs} + uint64_t{result_limbs}) * kernels::kLimbBytes;
    bigarith::EnsureMemoryFor(need);

    std::vector<Limb> power(odd_limbs);
    size_t n = 1;
    if (odd.size() == 1 && odd[0] == 1) {
      power[0] = 1;
    } else {
      std::vector<Limb> work(odd_limbs);
      n = kernels::Pow(power, work, odd, e);
    }
    if (shift == 0) {
      bigarith::StoreNormalized(std::span(power).first(n), P);
      return 0;
    }
    // The shifted power goes straight into P's digits: the whole bytes of the shift are zero,
    // filled once, then the odd part moved by the remaining bits; nothing else is as long.
    const size_t power_bits = (n - 1) * 64 + static_cast<size_t>(std::bit_width(power[n - 1]));
    const uint64_t bytes = (power_bits + shift + 7) / 8;
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return ENOMEM;
    const size_t zero_bytes = static_cast<size_t>(shift / 8);
    std::vector<Limb> moved(n + 1);
    moved[n] = kernels::LShift(std::span(moved).first(n), std::span(power).first(n),
                               static_cast<int>(shift % 8));
    power.clear();
    power.shrink_to_fit();
    std::vector<uint8_t>& digits = P.Digits;
    digits.clear();  // a reserve below then copies nothing
    digits.reserve(static_cast<size_t>(bytes));
    digits.resize(zero_bytes, 0);
    const size_t tail = static_cast<size_t>(bytes) - zero_bytes;
    if constexpr (std::endian::native == std::endian::little) {
      const auto* p = reinterpret_cast<const uint8_t*>(moved.data());
      digits.insert(digits.end(), p, p + tail);
    } else {
      digits.resize(static_cast<size_t>(bytes));
      std::vector<uint8_t> le((n + 1) * kernels::kLimbBytes);
      kernels::LimbsToBytes(moved, le);
      std::copy_n(le.begin(), tail, digits.begin() + static_cast<std::ptrdiff_t>(zero_bytes));
    }
    P.Size = static_cast<int32_t>(bytes);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}
