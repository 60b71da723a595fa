#!/usr/bin/env python3
"""Writes sqr_fixed.cpp: the squares of 3 to 39 limbs and the products of 3 to 27 by as many,
each length its own routine, unrolled.

  python3 gen_sqr_fixed.py > sqr_fixed.cpp
  python3 gen_sqr_fixed.py --check sqr_fixed.cpp   (what the test suite runs)
"""

import sys

SQR_LO, SQR_HI = 3, 39
MUL_LO, MUL_HI = 3, 27

HEAD = """\
// Written by gen_sqr_fixed.py; change that and run it again instead of editing this file.
// clang-format off
// The squares and products of the leaf lengths, each length one straight routine.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

// r[0, 2n) := a a for a of n limbs (rdi r, rsi a). The products a[i] a[j] with i < j go into
// r[1, 2n - 1) first, a row per i with rdx = a[i]: the high halves ride the carry flag (adcx),
// the limbs earlier rows left in r the overflow flag (adox), and the row's carry goes to
// r[i + n], which no earlier row reached. Unrolled, the rows need neither loop nor entry jump,
// which is most of their cost at these lengths. A last pass doubles that sum, shifting on the
// carry flag (adcx x, x), and adds the squares on the diagonal on the overflow flag; r[0] and
// r[2n - 1] are taken as zero there, and the doubled sum is below 2^(128 n), so neither chain
// carries out. Only registers the caller saves are used.
//   rcx zero   rax, r10 low halves   r8, r9 high halves   r11 a doubled limb
"""

MUL_DOC = """\
// r[0, 2n) := a b for a and b of n limbs (rdi r, rsi a, rdx b, moved to r11): row i adds
// a b[i] at r + i the same way, on the limbs the rows before left there, and its carry goes to
// r[i + n].
//   rcx zero   rax, r10 low halves   r8, r9 high halves   r11 b
"""


def name(n):
    return f"bigarith_sqr_fixed{n}_mulx"


def mul_name(n):
    return f"bigarith_mul_fixed{n}_mulx"


def row(a, i, first, n):
    """Row i: rdx times limbs [first, n) of rsi, written (row 0) or added at r + 8 (i + first);
    r[i + n] takes its carry."""
    hi = ["%r8", "%r9"]
    a("xor %ecx, %ecx")  # clears both flags
    h = None
    for j in range(first, n):
        lo = "%rax" if j % 2 else "%r10"
        hn = hi[j % 2]
        p = 8 * (i + j)
        a(f"mulx {8 * j}(%rsi), {lo}, {hn}")
        if h is not None:
            a(f"adcx {h}, {lo}")
        if i > 0:
            a(f"adox {p}(%rdi), {lo}")
        a(f"mov {lo}, {p}(%rdi)")
        h = hn
    a(f"adcx %rcx, {h}")
    if i > 0:
        a(f"adox %rcx, {h}")
    a(f"mov {h}, {8 * (i + n)}(%rdi)")


def mul_routine(n):
    o = []
    a = o.append
    a("mov %rdx, %r11")
    for i in range(n):
        a(f"mov {8 * i}(%r11), %rdx")
        row(a, i, 0, n)
    return o


def routine(n):
    o = []
    a = o.append
    for i in range(n - 1):
        a(f"mov {8 * i}(%rsi), %rdx")
        row(a, i, i + 1, n)
    a("mov (%rsi), %rdx")
    a("xor %ecx, %ecx")
    a("mulx %rdx, %rax, %r8")
    a("mov %rax, (%rdi)")
    a("mov 8(%rdi), %r11")
    a("adcx %r11, %r11")
    a("adox %r8, %r11")
    a("mov %r11, 8(%rdi)")
    for k in range(1, n):
        a(f"mov {8 * k}(%rsi), %rdx")
        a("mulx %rdx, %rax, %r8")
        a(f"mov {16 * k}(%rdi), %r10")
        if k + 1 < n:
            a(f"mov {16 * k + 8}(%rdi), %r11")
        else:
            a("mov %rcx, %r11")
        a("adcx %r10, %r10")
        a("adox %rax, %r10")
        a("adcx %r11, %r11")
        a("adox %r8, %r11")
        a(f"mov %r10, {16 * k}(%rdi)")
        a(f"mov %r11, {16 * k + 8}(%rdi)")
    return o


def text():
    o = [HEAD]
    for n in range(SQR_LO, SQR_HI + 1):
        emit(o, name(n), routine(n))
    o.append("\n" + MUL_DOC)
    for n in range(MUL_LO, MUL_HI + 1):
        emit(o, mul_name(n), mul_routine(n))
    return "".join(o)


def emit(o, fn, lines):
    o.append(f'\nasm(KIT_MULX_BEGIN("{fn}")\n')
    for line in lines:
        o.append(f'    "{line}\\n\\t"\n')
    o.append(f'    KIT_MULX_END("{fn}"));\n')


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text():
                sys.exit(f"{sys.argv[2]} is not what gen_sqr_fixed.py writes; run it again")
        return
    sys.stdout.write(text())


if __name__ == "__main__":
    main()
