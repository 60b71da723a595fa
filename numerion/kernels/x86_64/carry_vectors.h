// Sums and differences of digit bytes eight limbs at a time in 512-bit registers. The carries
// between lanes are resolved for all eight at once from two lane masks (which lanes carry out,
// which would pass a carry on), so the only serial step per 64 bytes is a short integer add.
// Lengths that are not whole blocks are read and written through byte masks, which touch no
// byte outside the operands. Each routine needs HaveVectorCarries(); add.h and sub.h pick them
// or their portable twins there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bigarith::x86_64 {

// AVX-512 F, BW, DQ, VL and BMI2, usable by the system: set when the program starts. A plain
// flag, so the short paths pay only a load and a branch for it (a guarded static would cost them
// their shrink-wrapped entry); read by a static constructor before it is set, it says no, and
// the callers' limb twins give the same results.
extern const bool kHaveVectorCarries;

inline bool HaveVectorCarries() {
  return kHaveVectorCarries;
}

// r := a + b as kernels::AddBytes: a of na bytes, b of nb <= na, r gets na bytes, the carry out
// comes back. r may be a, or b when b has room for na bytes.
uint64_t AddBytesVector(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb);

// r := a - b as kernels::SubBytes, the borrow out coming back. With top not null, *top gets the
// bytes of the result without its zero bytes at the top (1 when it is zero).
uint64_t SubBytesVector(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                        size_t* top);

// r := a + b for 1 <= na <= 64 and nb <= na, in registers: na bytes written, the carry out
// returned. r may be a or b (with room for na bytes).
uint64_t AddShortVector(uint8_t* r, const uint8_t* a, size_t na, const uint8_t* b, size_t nb);

// a - b for 1 <= na <= 64 and nb <= na, in registers: -1 when a < b, nothing written; otherwise
// the size s of the normalized difference (1 for zero), whose s bytes are written to r when
// s <= room and not at all otherwise. r may be a or b.
int64_t SubShortVector(uint8_t* r, size_t room, const uint8_t* a, size_t na, const uint8_t* b,
                       size_t nb);

}  // namespace bigarith::x86_64
