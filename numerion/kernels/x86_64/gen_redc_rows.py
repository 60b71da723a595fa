#!/usr/bin/env python3
"""Writes redc_rows.cpp: the passes of the Montgomery reduction eight at a time.

  python3 gen_redc_rows.py > redc_rows.cpp
  python3 gen_redc_rows.py --check redc_rows.cpp   (what the test suite runs)
"""

import sys

NAME = "bigarith_redc_rows8_mulx"

HEAD = """\
// Written by gen_redc_rows.py; change that and run it again instead of editing this file.
// clang-format off
// The Montgomery reduction eight passes at a time.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

"""

DOC = """\
// t := t + Q n for the Q of m limbs that clears t's low m limbs (m a multiple of 8, n of k limbs,
// t of k + m), leaving them zero; returns the carry out of t. Where a pass at
// a time reads and writes every limb of t once per limb of Q, here a chunk of eight limbs of Q
// goes over t once: its limbs first as the low half of t's next eight limbs times minv = -1 / n
// mod 2^512 (rows of products that do not wait on each other, where a limb at a time would chain
// a product and its sum per limb), then row j adds q n[j] into a window of nine registers for
// limbs c + j .. c + j + 8, low halves on the overflow flag and high halves on the carry flag.
// The window's limb c + j is then final but for t's own limb, added from memory on the overflow
// flag, which carries into the next row; the window moves up a limb. After the last row the
// window goes back into t, and its carry up through t (into the returned limb at the top).
//   r8 .. r15, rbx the window   rdx the multiplier   rax, rbp product limbs   rcx the row less k, less
//   the entry's (then &minv in the chunk's Q, with rbx &t[c])   rdi &t[c + k]   rsi &n[k]
//   0(rsp) .. 56(rsp) the chunk's limbs of Q   64(rsp) zero   72(rsp) &minv   80(rsp) the rows'
//   entry   88(rsp) rcx there   96(rsp) k
//   104(rsp) the top limb   112(rsp) t + k + m
"""

W = ["%r8", "%r9", "%r10", "%r11", "%r12", "%r13", "%r14", "%r15", "%rbx"]


def routine():
    o = []
    a = o.append
    a("sub $120, %rsp")
    a(".cfi_adjust_cfa_offset 120")
    a("movq $0, 64(%rsp)")
    a("mov %rcx, 72(%rsp)")
    a("mov %rdx, 96(%rsp)")
    a("movq $0, 104(%rsp)")
    a("lea (%rdi,%rdx,8), %rax")
    a("lea (%rax,%r8,8), %rax")
    a("mov %rax, 112(%rsp)")
    a("lea (%rsi,%rdx,8), %rsi")
    a("lea (%rdi,%rdx,8), %rdi")
    # The rows' entry: row r0 = -k mod 9 of the unrolled nine, with rcx = -(k + r0) there.
    # k mod 9 by the reciprocal: k / 9 = the high limb of k * ceil(2^67 / 9), shifted by 3.
    a("mov 96(%rsp), %rdx")
    a("movabs $0xe38e38e38e38e38f, %rax")
    a("mulx %rax, %rax, %rcx")
    a("shr $3, %rcx")
    a("lea (%rcx,%rcx,8), %rcx")
    a("sub %rcx, %rdx")
    a("mov $9, %eax")
    a("sub %rdx, %rax")
    a("xor %edx, %edx")
    a("cmp $9, %rax")
    a("cmove %rdx, %rax")
    for r in range(9):
        a(f"lea 4{r}f(%rip), %rcx")
        a(f"cmp ${r}, %rax")
        a("cmove %rcx, %rdx")
    a("mov %rdx, 80(%rsp)")
    a("add 96(%rsp), %rax")
    a("neg %rax")
    a("mov %rax, 88(%rsp)")
    a("1:")
    # The chunk's limbs of Q: Q := w minv mod B^8, w = t[c .. c + 8), row i adding w_i minv.
    a("mov 96(%rsp), %rcx")
    a("neg %rcx")
    a("lea (%rdi,%rcx,8), %rbx")
    a("mov 72(%rsp), %rcx")
    for m in range(8):
        a(f"xor {W[m]}, {W[m]}")
    for i in range(8):
        a(f"mov {8 * i}(%rbx), %rdx")
        if i > 0:
            a("test %rax, %rax")  # clears the carry and overflow flags
        for j in range(8 - i):
            a(f"mulx {8 * j}(%rcx), %rax, %rbp")
            a(f"adox %rax, {W[i + j]}")
            if i + j + 1 <= 7:
                a(f"adcx %rbp, {W[i + j + 1]}")
    for m in range(8):
        a(f"mov {W[m]}, {8 * m}(%rsp)")
    # The rows, the window starting at zero with both flags clear. They are unrolled nine times,
    # the window's registers renamed from row to row instead of moved; the first chunk of nine
    # is entered at the row that makes the last one end with k.
    for r in W:
        a(f"xor {r}, {r}")
    a("mov 88(%rsp), %rcx")
    a("jmp *80(%rsp)")
    a(".p2align 4")
    for r in range(9):
        wr = [W[(m + r) % 9] for m in range(9)]
        a(f"4{r}:")
        a(f"mov {8 * r}(%rsi,%rcx,8), %rdx")
        for m in range(8):
            a(f"mulx {8 * m}(%rsp), %rax, {'%rbp' if m < 7 else wr[8]}")
            a(f"adox %rax, {wr[m]}")
            if m < 7:
                a(f"adcx %rbp, {wr[m + 1]}")
        a(f"adcx 64(%rsp), {wr[8]}")  # the window's top limb cannot carry out
        a(f"adox 64(%rsp), {wr[8]}")
        a("test %rax, %rax")
        a(f"adox {8 * r}(%rdi,%rcx,8), {wr[0]}")
        a(f"mov {wr[0]}, {8 * r}(%rdi,%rcx,8)")
    a("lea 9(%rcx), %rcx")
    a("jrcxz 3f")
    a("jmp 40b")
    a("3:")
    for m in range(8):
        a(f"adox {8 * m}(%rdi), {W[m]}")
        a(f"mov {W[m]}, {8 * m}(%rdi)")
    a("seto %al")
    a("movzbl %al, %eax")
    a("lea 64(%rdi), %rcx")
    a("4:")
    a("test %rax, %rax")
    a("jz 5f")
    a("cmp 112(%rsp), %rcx")
    a("je 6f")
    a("add %rax, (%rcx)")
    a("setc %al")
    a("movzbl %al, %eax")
    a("add $8, %rcx")
    a("jmp 4b")
    a("6:")
    a("add %rax, 104(%rsp)")
    a("5:")
    a("add $64, %rdi")
    a("cmp 112(%rsp), %rdi")
    a("jne 1b")
    a("mov 104(%rsp), %rax")
    a("add $120, %rsp")
    a(".cfi_adjust_cfa_offset -120")
    return o


def text():
    o = [HEAD, DOC, f'asm(KIT_MULX_BEGIN("{NAME}")\n    KIT_MULX_PUSH\n']
    for line in routine():
        o.append(f'    "{line}\\n\\t"\n')
    o.append(f'    KIT_MULX_POP\n    KIT_MULX_END("{NAME}"));\n')
    return "".join(o)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text():
                sys.exit(f"{sys.argv[2]} is not what gen_redc_rows.py writes; run it again")
        return
    sys.stdout.write(text())


if __name__ == "__main__":
    main()
