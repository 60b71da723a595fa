// The wrap-around product, and the division that uses it, against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numerion/kernels/divmod.h"
#include "numerion/kernels/divmod_internal.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/testing/gmp_oracle.h"

namespace k = bigarith::kernels;
using numerion_testing::Limbs;
using numerion_testing::Mpz;

namespace {

// Every length it offers is usable, and the product agrees with GMP's modulo B^N - 1 for
// random operands, all-ones ones (the modulus itself, and the largest coefficients) and short
// ones; the all-ones result stands for zero.
TEST(MulNttWrap, AgreesWithGmpModuloBaseToTheNMinusOne) {
  std::mt19937_64 rng(5);
  for (size_t min : {4, 5, 63, 64, 65, 100, 777, 1000, 4097, 20000, 70000}) {
    const size_t n = k::mul_detail::NttWrapLength(min);
    ASSERT_GE(n, min);
    ASSERT_LE(n, min + min / 8 + 2) << min;
    ASSERT_EQ(k::mul_detail::NttWrapLength(n), n);
    Mpz modulus;
    mpz_ui_pow_ui(modulus.z, 2, 64 * n);
    mpz_sub_ui(modulus.z, modulus.z, 1);
    for (int shape = 0; shape < 4; ++shape) {
      Limbs a(shape == 3 ? 1 + rng() % n : n), b(n);
      for (auto& x : a) x = shape == 1 ? ~k::Limb{0} : rng();
      for (auto& x : b) x = shape >= 1 && shape <= 2 ? ~k::Limb{0} : rng();
      if (shape == 2) a.back() = ~k::Limb{0} >> 1;
      Limbs r(n);
      k::mul_detail::MulNttWrap(r, a, b);
      Mpz za(a), zb(b), zr(r), expected;
      mpz_mul(expected.z, za.z, zb.z);
      mpz_mod(expected.z, expected.z, modulus.z);
      mpz_mod(zr.z, zr.z, modulus.z);
      ASSERT_EQ(mpz_cmp(zr.z, expected.z), 0) << min << " shape " << shape;
    }
  }
}

// Division by a reciprocal, whose blocks take the remainder from a wrap-around product once the
// divisor is long, and whose reciprocal takes its error from one once the top half is (4100
// limbs): remainders of zero, of d - 1 and in between, the residue folded (quotient blocks of
// about n limbs) or not (half that), all-ones divisors and ones just above a power of two (whose
// reciprocals' errors come out negative), against mpn_tdiv_qr.
TEST(MulNttWrap, DivisionBlocksKeepTheirRemainders) {
  std::mt19937_64 rng(9);
  for (size_t n : {1024, 1025, 1500, 4100}) {
    const std::vector<size_t> lengths =
        n > 2000 ? std::vector<size_t>{n / 2 + 1, n}
                 : std::vector<size_t>{n / 2, n / 2 + 1, n - 1, n, 2 * n + 3};
    for (size_t nq : lengths) {
      for (int kind = 0; kind < 4; ++kind) {
        Limbs d(n), q(nq), a(n + nq, 0);
        for (auto& x : d) x = kind == 3 ? ~k::Limb{0} : rng();
        if (kind == 2) std::fill(d.begin(), d.end() - 1, 0), d[0] = 1;
        d.back() |= k::Limb{1} << 63;
        d[0] |= 1;
        for (auto& x : q) x = rng();
        // a = q d + r with r = 0, d - 1 or random below d.
        mpn_mul(reinterpret_cast<mp_limb_t*>(a.data()),
                reinterpret_cast<const mp_limb_t*>(q.data()), static_cast<mp_size_t>(nq),
                reinterpret_cast<const mp_limb_t*>(d.data()), static_cast<mp_size_t>(n));
        Limbs r(n, 0);
        if (kind == 1 || kind == 3) {
          r = d;
          r[0] -= 1;  // d is odd for these kinds
        } else if (kind == 2) {
          for (size_t i = 0; i + 1 < n; ++i) r[i] = rng();
        }
        mpn_add(reinterpret_cast<mp_limb_t*>(a.data()),
                reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(n + nq),
                reinterpret_cast<const mp_limb_t*>(r.data()), static_cast<mp_size_t>(n));
        Limbs got_q(nq, 0x5a5a), work = a;
        const k::Limb top = k::div_detail::DivNewtonNorm(got_q, work, d);
        const Limbs got_r(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n));
        Limbs eq(nq + 1), er(n);
        mpn_tdiv_qr(reinterpret_cast<mp_limb_t*>(eq.data()),
                    reinterpret_cast<mp_limb_t*>(er.data()), 0,
                    reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(n + nq),
                    reinterpret_cast<const mp_limb_t*>(d.data()), static_cast<mp_size_t>(n));
        ASSERT_EQ(top, eq[nq]) << n << " " << nq << " kind " << kind;
        eq.resize(nq);
        ASSERT_EQ(got_q, eq) << n << " " << nq << " kind " << kind;
        ASSERT_EQ(got_r, er) << n << " " << nq << " kind " << kind;
      }
    }
  }
}

}  // namespace
