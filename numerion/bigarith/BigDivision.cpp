// Division with remainder of records.
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "numerion/BigArith.h"
#include "numerion/bigarith/BigLimbs.h"
#include "numerion/kernels/divmod.h"
#include "numerion/kernels/stop.h"

using bigarith::Limb;
using bigarith::SetSmall;
namespace kernels = bigarith::kernels;

int32_t BigDivMod(BigNum& A, BigNum& B, BigNum& Q, BigNum& R) {
  return bigarith::StatusOf([&]() -> int32_t {
    // Trimming changes nothing when the top byte is in use (the usual case): no call then.
    if (A.Size > 1 && A.Digits[A.Size - 1] == 0) BigTrim(A);
    if (B.Size > 1 && B.Digits[B.Size - 1] == 0) BigTrim(B);
    // A never-assigned divisor has no value; treat it as the zero it would print as.
    const size_t bytes_b = bigarith::UsedBytes(B);
    if (bytes_b == 0) {
      SetSmall(Q, 0);
      SetSmall(R, 0);
      return kStatusZeroDivisor;
    }
    const size_t bytes_a = bigarith::UsedBytes(A);
    const size_t na = kernels::LimbsForBytes(bytes_a), nb = kernels::LimbsForBytes(bytes_b);
    if (na < nb) {
      BigCopy(A, R);  // A < B
      SetSmall(Q, 0);
      return kStatusSuccess;
    }
    // Dividend with a spare limb, divisor, quotient and remainder. Short operands stay on the
    // stack: there the allocations cost more than the division.
    constexpr size_t kStackLimbs = 64;
    Limb stack[3 * kStackLimbs + 2];
    std::unique_ptr<Limb[]> heap;
    Limb* limbs = stack;
    if (na > kStackLimbs) {
      heap.reset(new Limb[2 * na + nb + 2]);
      limbs = heap.get();
    }
    const std::span<Limb> a(limbs, na), b(limbs + na + 1, nb);
    bigarith::LoadBytes(A.Digits.data(), bytes_a, a.data());
    bigarith::LoadBytes(B.Digits.data(), bytes_b, b.data());
    if (na == nb) {
      const int order = kernels::Compare(a, b);
      if (order < 0) {
        BigCopy(A, R);
        SetSmall(Q, 0);
        return kStatusSuccess;
      }
      if (order == 0) {
        SetSmall(Q, 1);
        SetSmall(R, 0);
        return kStatusSuccess;
      }
    }
    // Quotient and remainder after the operands; the kernel overwrites both operands.
    Limb* const work = limbs + na + 1 + nb;
    const std::span<Limb> q(work, na - nb + 1), r(work + q.size(), nb);
    kernels::DivModInPlace(q, r, a, b);
    bigarith::StoreValue(q.data(), kernels::NormLength(q), Q);
    bigarith::StoreValue(r.data(), kernels::NormLength(r), R);
    return kStatusSuccess;
  });
}
