#include "numerion/kernels/divmod_wrap.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <utility>
#include <vector>

#include "numerion/kernels/add.h"
#include "numerion/kernels/mul.h"
#include "numerion/kernels/mul_internal.h"
#include "numerion/kernels/shift.h"
#include "numerion/kernels/sub.h"
#include "numerion/kernels/thread_pool.h"
#include "numerion/kernels/tune.h"

namespace bigarith::kernels::div_detail {

namespace {

// The transform behind the wrap-around product: 2^j points, each at most this many bits wide,
// for a length of 2^j bits / 64 limbs. Only a guide to where its cost doubles; a length it
// gives is used only when NttWrapLength agrees with it.
size_t PointBits(int j) {
  return std::min<size_t>(92, static_cast<size_t>(185 - j) / 2);
}

bool AllOnes(std::span<const Limb> x) {
  return std::all_of(x.begin(), x.end(), [](Limb v) { return v == ~Limb{0}; });
}

// The part of b within i .. j, empty above its end.
std::span<const Limb> Piece(std::span<const Limb> b, size_t i, size_t j) {
  return i >= b.size() ? b.first(0) : b.subspan(i, std::min(j, b.size()) - i);
}

bool Threaded(size_t n) {
  return n >= kDivPassThreadedLimbs && threads::Count() > 1;
}

// The pieces ParallelRanges cuts 0 .. n into, each with its carry out of a pass run from 0.
// The carries then ripple from the bottom, each one into the piece above it, in order.
template <typename Pass, typename Ripple>
Limb RippleRanges(size_t n, const Pass& pass, const Ripple& ripple) {
  std::vector<std::pair<size_t, size_t>> pieces;
  std::vector<Limb> carries;
  std::mutex lock;
  threads::ParallelRanges(n, kDivPassGrainLimbs, [&](size_t begin, size_t end) {
    const Limb c = pass(begin, end);
    const std::lock_guard<std::mutex> hold(lock);
    pieces.emplace_back(begin, end);
    carries.push_back(c);
  });
  std::vector<size_t> order(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t x, size_t y) { return pieces[x].first < pieces[y].first; });
  // A piece that carried out from 0 cannot carry again when one comes in, so carries stay 0 or 1.
  Limb carry = 0;
  for (size_t i : order) {
    const Limb in = carry;
    carry = carries[i];
    if (in != 0) carry += ripple(pieces[i].first, pieces[i].second);
  }
  return carry;
}

}  // namespace

Limb AddNLong(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t n = r.size();
  if (!Threaded(n)) return AddN(r, a, b);
  return RippleRanges(
      n,
      [&](size_t i, size_t j) {
        return AddN(r.subspan(i, j - i), a.subspan(i, j - i), Piece(b, i, j));
      },
      [&](size_t i, size_t j) { return Add1(r.subspan(i, j - i), 1); });
}

Limb SubNLong(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t n = r.size();
  if (!Threaded(n)) return SubN(r, a, b);
  return RippleRanges(
      n,
      [&](size_t i, size_t j) {
        return SubN(r.subspan(i, j - i), a.subspan(i, j - i), Piece(b, i, j));
      },
      [&](size_t i, size_t j) { return Sub1(r.subspan(i, j - i), 1); });
}

Limb LShiftLong(std::span<Limb> r, std::span<const Limb> a, int s) {
  const size_t n = a.size();
  if (!Threaded(n) || s == 0) return LShift(r, a, s);
  assert(r.data() + n <= a.data() || a.data() + n <= r.data());
  // Each piece takes the bits shifted out of the limb below it.
  threads::ParallelRanges(n, kDivPassGrainLimbs, [&](size_t i, size_t j) {
    LShift(r.subspan(i, j - i), a.subspan(i, j - i), s);
    if (i != 0) r[i] |= a[i - 1] >> (kLimbBits - s);
  });
  return a[n - 1] >> (kLimbBits - s);
}

Limb RShiftLong(std::span<Limb> r, std::span<const Limb> a, int s) {
  const size_t n = a.size();
  if (!Threaded(n) || s == 0) return RShift(r, a, s);
  assert(r.data() + n <= a.data() || a.data() + n <= r.data());
  threads::ParallelRanges(n, kDivPassGrainLimbs, [&](size_t i, size_t j) {
    RShift(r.subspan(i, j - i), a.subspan(i, j - i), s);
    if (j != n) r[j - 1] |= a[j] << (kLimbBits - s);
  });
  return a[0] << (kLimbBits - s);
}

WrapSplit ChooseWrapSplit(size_t m) {
  const size_t whole = mul_detail::NttWrapLength(m);
  int j = 6;
  while ((m * kLimbBits + (size_t{1} << j) - 1) >> j > PointBits(j)) ++j;
  const size_t bits = (m * kLimbBits + (size_t{1} << j) - 1) >> j;
  if (j == 6 || (bits << j) / kLimbBits != whole) return {whole, 0};
  // The longest length on half the points, and the low limbs it leaves: their product should
  // cost well under the half of the transform it saves.
  const size_t half = (PointBits(j - 1) << (j - 1)) / kLimbBits;
  if (mul_detail::NttWrapLength(half) != half || half >= m) return {whole, 0};
  const size_t low = m + 1 - half;
  if (2 * low > half) return {whole, 0};
  return {half, low};
}

void AddFolded(std::span<Limb> acc, std::span<const Limb> x, size_t shift) {
  const size_t n = acc.size();
  shift %= n;
  Limb carry = 0;
  // x B^shift in pieces that each land on one run of acc from its offset to the end or back
  // round from 0.
  size_t at = shift;
  for (size_t i = 0; i < x.size();) {
    const size_t len = std::min(n - at, x.size() - i);
    const std::span<Limb> dst = acc.subspan(at, len);
    Limb c = AddNLong(dst, dst, x.subspan(i, len));
    if (at + len < n) c = Add1(acc.subspan(at + len), c);
    carry += c;
    i += len;
    at = (at + len) % n;
  }
  // A carry out of the top is worth one at the bottom; the sum stays below 2 (B^N - 1) + 1.
  while (carry != 0) carry = Add1(acc, carry);
}

void NegateFolded(std::span<Limb> acc) {
  if (!Threaded(acc.size())) {
    for (Limb& v : acc) v = ~v;
    return;
  }
  threads::ParallelRanges(acc.size(), kDivPassGrainLimbs, [&](size_t i, size_t j) {
    for (Limb& v : acc.subspan(i, j - i)) v = ~v;
  });
}

void MulFolded(std::span<Limb> r, std::span<const Limb> a, std::span<const Limb> b) {
  const size_t n = r.size();
  std::vector<Limb> fa, fb;
  if (a.size() > n) {
    fa.assign(n, 0);
    AddFolded(fa, a);
    a = fa;
  }
  if (b.size() > n) {
    fb.assign(n, 0);
    AddFolded(fb, b);
    b = fb;
  }
  mul_detail::MulNttWrap(r, a, b);
}

void FromResidues(std::span<Limb> v, std::span<const Limb> residue, std::span<const Limb> low) {
  const size_t n = residue.size(), l = low.size();
  assert(l < n && v.size() >= n + (l == 0 ? 0 : l - 1));
  if (AllOnes(residue)) {
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), Limb{0});
  } else {
    std::copy(residue.begin(), residue.end(), v.begin());
  }
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(n), v.end(), Limb{0});
  if (l == 0) return;
  // v = h B^N + g with h < B^(L-1) and g < B^N, so the residue R is g + h or g + h - (B^N - 1);
  // either way h comes from R - low modulo B^L, one less in the second case, which is the one
  // where R < h.
  const std::span<Limb> r = v.first(n);
  std::vector<Limb> h(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(l));
  SubN(h, h, low);
  const bool wrapped = Compare(r, h) < 0;
  if (wrapped) Sub1(h, 1);
  assert(h[l - 1] == 0);
  // g = R - h, or R - h + B^N - 1 (R <= h then), which is R - h - 1 modulo B^N.
  SubNLong(r, r, h);
  if (wrapped) Sub1(r, 1);
  std::copy_n(h.begin(), l - 1, v.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace bigarith::kernels::div_detail
