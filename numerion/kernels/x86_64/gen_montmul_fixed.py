#!/usr/bin/env python3
"""Writes montmul_fixed.cpp: the Montgomery products for moduli of 2 to 16 limbs, one routine per
length, the running sum in registers that rotate by one each step.

  python3 gen_montmul_fixed.py > montmul_fixed.cpp
  python3 gen_montmul_fixed.py --check montmul_fixed.cpp   (what the test suite runs)
"""

import sys

# The sum's registers, in the order they rotate through.
REGS = ["rax", "rbx", "rcx", "rbp", "r8", "r9", "r10", "r11", "r12", "r13", "rsi", "rdi"]
LOW32 = {"rax": "eax", "rbx": "ebx", "rcx": "ecx", "rbp": "ebp", "rsi": "esi", "rdi": "edi"}
FIRST, LAST = 2, 16

HEAD = """\
// Written by gen_montmul_fixed.py; change that and run it again instead of editing this file.
// clang-format off
// Montgomery products modulo numbers of two to sixteen limbs, each length its own routine.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

"""

DOC = """// Operand scanning with the reduction interleaved: k steps of t := (t + a b[i] + q n) / 2^64,
// with the sum t in k + 2 registers that rotate by one each step, so the shift costs nothing. In
// each half of a step the low halves of the products go in on the carry flag and the high halves
// on the overflow flag. t stays below 2n between steps, so its limb k is 0 or 1 and limb k + 1
// starts each step at zero (the limb the last step cleared). At the end t - n replaces t unless
// it borrows.
// Past eight limbs the sum needs rsi and rdi too, so a and n are copied to the stack first;
// past ten, its limbs k and k + 1 live on the stack as well, and past twelve all its limbs from
// 11 on.
//   rsi a   rdi n   rdx multiplier   r14, r15 product limbs   rax .. r13 the sum
//   0(rsp) b   8(rsp) r   16(rsp) ninv   24(rsp) zero   32(rsp) t - n   then limbs k and k + 1
//   past ten limbs, then a and n past eight
"""

MACROS = r"""asm(
    // regs += src * rdx at limb off: low halves into r0 .. on the carry flag, high halves into
    // r1 .. on the overflow flag.
    ".macro KIT_MONT_ROW src, off, r0, r1, rest:vararg\n\t"
    "mulx \\off(\\src), %r14, %r15\n\t"
    "adcx %r14, \\r0\n\t"
    "adox %r15, \\r1\n\t"
    ".ifnb \\rest\n\t"
    "KIT_MONT_ROW \\src, \\off+8, \\r1, \\rest\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // One step: t += a b[boff / 8], then t += q n with q = t0 ninv; regs = t0 .. tk.
    ".macro KIT_MONT_STEP boff, abase, aoff, nbase, noff, t0, tk, top, regs:vararg\n\t"
    "mov (%rsp), %rdx\n\t"
    "mov \\boff(%rdx), %rdx\n\t"
    "xor %r14d, %r14d\n\t"
    "KIT_MONT_ROW \\abase, \\aoff, \\regs\n\t"
    "mov $0, \\top\n\t"
    "adcx 24(%rsp), \\tk\n\t"
    "adox 24(%rsp), \\top\n\t"
    "adcx 24(%rsp), \\top\n\t"
    "mov \\t0, %rdx\n\t"
    "imul 16(%rsp), %rdx\n\t"
    "xor %r14d, %r14d\n\t"
    "KIT_MONT_ROW \\nbase, \\noff, \\regs\n\t"  // clears t0
    "adcx 24(%rsp), \\tk\n\t"
    "adox 24(%rsp), \\top\n\t"
    "adcx 24(%rsp), \\top\n\t"
    ".endm\n\t"
    // The same step past ten limbs, where the sum's limbs k and k + 1 live at tk(rsp) and
    // tk+8(rsp) and a and n are on the stack: regs = t0 .. t(k-1), the last product of each half
    // adds limb k from memory, and the register t0 frees takes the new limb k - 1.
    ".macro KIT_MONT_STEP_HIGH boff, aoff, aend, noff, nend, tk, t0, tl, regs:vararg\n\t"
    "mov (%rsp), %rdx\n\t"
    "mov \\boff(%rdx), %rdx\n\t"
    "xor %r14d, %r14d\n\t"
    "KIT_MONT_ROW %rsp, \\aoff, \\regs\n\t"
    "mulx \\aend(%rsp), %r14, %r15\n\t"
    "adcx %r14, \\tl\n\t"
    "adox \\tk(%rsp), %r15\n\t"
    "adcx 24(%rsp), %r15\n\t"
    "mov $0, %r14\n\t"
    "adox 24(%rsp), %r14\n\t"
    "adcx 24(%rsp), %r14\n\t"
    "mov %r15, \\tk(%rsp)\n\t"
    "mov %r14, \\tk+8(%rsp)\n\t"
    "mov \\t0, %rdx\n\t"
    "imul 16(%rsp), %rdx\n\t"
    "xor %r14d, %r14d\n\t"
    "KIT_MONT_ROW %rsp, \\noff, \\regs\n\t"  // clears t0
    "mulx \\nend(%rsp), %r14, %r15\n\t"
    "adcx %r14, \\tl\n\t"
    "adox \\tk(%rsp), %r15\n\t"
    "mov \\tk+8(%rsp), %r14\n\t"
    "adcx 24(%rsp), %r15\n\t"
    "adox 24(%rsp), %r14\n\t"
    "adcx 24(%rsp), %r14\n\t"
    "mov %r15, \\t0\n\t"
    "mov %r14, \\tk(%rsp)\n\t"
    ".endm\n\t"
    // Past twelve limbs the sum keeps t0 .. t10 in registers and the rest in a stack area
    // where limb j of step i sits at s + 8j, s moving up a limb a step; rdi holds the one limb of
    // that area being summed. count products from a at aoff into the area from soff on.
    ".macro KIT_MONT_MEMROW aoff, soff, count\n\t"
    ".if \\count\n\t"
    "mulx \\aoff(%rsp), %r14, %r15\n\t"
    "adcx %r14, %rdi\n\t"
    "mov %rdi, \\soff(%rsp)\n\t"
    "mov \\soff+8(%rsp), %rdi\n\t"
    "adox %r15, %rdi\n\t"
    "KIT_MONT_MEMROW \\aoff+8, \\soff+8, \\count-1\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // One half of a step past twelve limbs: t += src * rdx, src k limbs at soff(rsp); the sum's
    // limbs 11 .. k+1 at s+88 .. s+8k+8.
    ".macro KIT_MONT_HALF_WIDE src, k, s, t10, regs:vararg\n\t"
    "xor %r14d, %r14d\n\t"
    "KIT_MONT_ROW %rsp, \\src, \\regs\n\t"
    "mulx \\src+80(%rsp), %r14, %r15\n\t"
    "adcx %r14, \\t10\n\t"
    "mov \\s+88(%rsp), %rdi\n\t"
    "adox %r15, %rdi\n\t"
    "KIT_MONT_MEMROW \\src+88, \\s+88, \\k-11\n\t"
    "adcx 24(%rsp), %rdi\n\t"
    "mov %rdi, \\s+8*\\k(%rsp)\n\t"
    "mov \\s+8*\\k+8(%rsp), %r14\n\t"
    "adox 24(%rsp), %r14\n\t"
    "adcx 24(%rsp), %r14\n\t"
    "mov %r14, \\s+8*\\k+8(%rsp)\n\t"
    ".endm\n\t"
    // A whole step past twelve limbs; the register t0 frees takes the new t10 from the area.
    ".macro KIT_MONT_STEP_WIDE boff, aoff, noff, k, s, t0, t10, regs:vararg\n\t"
    "mov (%rsp), %rdx\n\t"
    "mov \\boff(%rdx), %rdx\n\t"
    "KIT_MONT_HALF_WIDE \\aoff, \\k, \\s, \\t10, \\regs\n\t"
    "mov \\t0, %rdx\n\t"
    "imul 16(%rsp), %rdx\n\t"
    "KIT_MONT_HALF_WIDE \\noff, \\k, \\s, \\t10, \\regs\n\t"  // clears t0
    "mov \\s+88(%rsp), \\t0\n\t"
    ".endm\n\t"
    ".macro KIT_MONT_ZERO off, count\n\t"
    ".if \\count\n\t"
    "movq $0, \\off(%rsp)\n\t"
    "KIT_MONT_ZERO \\off+8, \\count-1\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // The area's limbs of the result past the registers: their part of t - n, then the pick.
    ".macro KIT_MONT_SUB_AREA soff, noff, doff, count\n\t"
    ".if \\count\n\t"
    "mov \\soff(%rsp), %r14\n\t"
    "sbb \\noff(%rsp), %r14\n\t"
    "mov %r14, \\doff(%rsp)\n\t"
    "KIT_MONT_SUB_AREA \\soff+8, \\noff+8, \\doff+8, \\count-1\n\t"
    ".endif\n\t"
    ".endm\n\t"
    ".macro KIT_MONT_PICK_AREA soff, doff, roff, count\n\t"
    ".if \\count\n\t"
    "mov \\soff(%rsp), %r14\n\t"
    "cmovnc \\doff(%rsp), %r14\n\t"
    "mov %r14, \\roff(%r15)\n\t"
    "KIT_MONT_PICK_AREA \\soff+8, \\doff+8, \\roff+8, \\count-1\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // The end past twelve limbs: s is the area's place after the last step.
    ".macro KIT_MONT_LEAVE_WIDE frame, noff, k, s, regs:vararg\n\t"
    "clc\n\t"
    "KIT_MONT_SUB %rsp, \\noff, 0, \\regs\n\t"
    "KIT_MONT_SUB_AREA \\s+88, \\noff+88, 32+88, \\k-11\n\t"
    "sbbq $0, \\s+8*\\k(%rsp)\n\t"
    "mov 8(%rsp), %r15\n\t"
    "KIT_MONT_PICK 0, \\regs\n\t"
    "KIT_MONT_PICK_AREA \\s+88, 32+88, 88, \\k-11\n\t"
    "add $\\frame, %rsp\n\t"
    ".cfi_adjust_cfa_offset -\\frame\n\t"
    ".endm\n\t"
    ".macro KIT_MONT_ENTER frame\n\t"
    "sub $\\frame, %rsp\n\t"
    ".cfi_adjust_cfa_offset \\frame\n\t"
    "mov %rdx, (%rsp)\n\t"
    "mov %rdi, 8(%rsp)\n\t"
    "mov %r8, 16(%rsp)\n\t"
    "movq $0, 24(%rsp)\n\t"
    "mov %rcx, %rdi\n\t"
    ".endm\n\t"
    // count limbs from src to off(rsp).
    ".macro KIT_MONT_COPY src, off, count\n\t"
    ".if \\count\n\t"
    "mov (\\src), %r14\n\t"
    "mov %r14, \\off(%rsp)\n\t"
    "lea 8(\\src), \\src\n\t"
    "KIT_MONT_COPY \\src, \\off+8, \\count-1\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // 32(rsp) := regs - n, with the borrow on the carry flag.
    ".macro KIT_MONT_SUB nbase, noff, off, r0, rest:vararg\n\t"
    "mov \\r0, %r14\n\t"
    "sbb \\noff+\\off(\\nbase), %r14\n\t"
    "mov %r14, 32+\\off(%rsp)\n\t"
    ".ifnb \\rest\n\t"
    "KIT_MONT_SUB \\nbase, \\noff, \\off+8, \\rest\n\t"
    ".endif\n\t"
    ".endm\n\t"
    // r := 32(rsp) where no borrow came out, else regs.
    ".macro KIT_MONT_PICK off, r0, rest:vararg\n\t"
    "cmovnc 32+\\off(%rsp), \\r0\n\t"
    "mov \\r0, \\off(%r15)\n\t"
    ".ifnb \\rest\n\t"
    "KIT_MONT_PICK \\off+8, \\rest\n\t"
    ".endif\n\t"
    ".endm\n\t"
    ".macro KIT_MONT_LEAVE frame, nbase, noff, top, regs:vararg\n\t"
    "clc\n\t"
    "KIT_MONT_SUB \\nbase, \\noff, 0, \\regs\n\t"
    "sbbq $0, \\top\n\t"
    "mov 8(%rsp), %r15\n\t"
    "KIT_MONT_PICK 0, \\regs\n\t"
    "add $\\frame, %rsp\n\t"
    ".cfi_adjust_cfa_offset -\\frame\n\t"
    ".endm\n\t"  //
);
"""


def name(k):
    return f"bigarith_mont_mul{k}_mulx"


def regs(names):
    return ", ".join("%" + r for r in names)


def zero(r):
    return f"xor %{LOW32.get(r, r + 'd')}, %{LOW32.get(r, r + 'd')}"


def routine(k):
    """The lines of the routine for k limbs, as assembler text."""
    out = []
    if k <= 10:
        # The sum's k + 2 limbs all in registers; a and n copied to the stack past eight limbs.
        ring = REGS[: k + 2]
        if k <= 8:
            frame, abase, aoff, nbase, noff = 32 + 8 * k, "%rsi", 0, "%rdi", 0
            copies = []
        else:
            aoff = 32 + 8 * k
            noff = aoff + 8 * k
            frame, abase, nbase = noff + 8 * k, "%rsp", "%rsp"
            copies = [f"KIT_MONT_COPY %rsi, {aoff}, {k}", f"KIT_MONT_COPY %rdi, {noff}, {k}"]
        out += [f"KIT_MONT_ENTER {frame}"] + copies + [zero(r) for r in ring]
        for i in range(k):
            w = [ring[(i + j) % (k + 2)] for j in range(k + 1)]
            top = ring[(i + k + 1) % (k + 2)]
            out.append(f"KIT_MONT_STEP {8 * i}, {abase}, {aoff}, {nbase}, {noff}, %{w[0]}, "
                       f"%{w[k]}, %{top}, {regs(w)}")
        w = [ring[(k + j) % (k + 2)] for j in range(k + 1)]
        out.append(f"KIT_MONT_LEAVE {frame}, {nbase}, {noff}, %{w[k]}, {regs(w[:k])}")
    elif k <= 12:
        # Limbs k and k + 1 of the sum on the stack.
        ring = REGS[:k]
        tk = 32 + 8 * k
        aoff = tk + 16
        noff = aoff + 8 * k
        frame = noff + 8 * k
        out += [f"KIT_MONT_ENTER {frame}", f"KIT_MONT_COPY %rsi, {aoff}, {k}",
                f"KIT_MONT_COPY %rdi, {noff}, {k}", f"movq $0, {tk}(%rsp)",
                f"movq $0, {tk + 8}(%rsp)"] + [zero(r) for r in ring]
        for i in range(k):
            w = [ring[(i + j) % k] for j in range(k)]
            out.append(f"KIT_MONT_STEP_HIGH {8 * i}, {aoff}, {aoff + 8 * (k - 1)}, {noff}, "
                       f"{noff + 8 * (k - 1)}, {tk}, %{w[0]}, %{w[k - 1]}, {regs(w)}")
        out.append(f"KIT_MONT_LEAVE {frame}, %rsp, {noff}, {tk}(%rsp), {regs(ring)}")
    else:
        # Eleven limbs in registers, the rest in an area that moves up a limb a step.
        ring = REGS[:11]
        area = 32 + 8 * k
        aoff = area + 8 * (2 * k + 2)
        noff = aoff + 8 * k
        frame = noff + 8 * k
        out += [f"KIT_MONT_ENTER {frame}", f"KIT_MONT_COPY %rsi, {aoff}, {k}",
                f"KIT_MONT_COPY %rdi, {noff}, {k}", f"KIT_MONT_ZERO {area}, {2 * k + 2}"]
        out += [zero(r) for r in ring]
        for i in range(k):
            w = [ring[(i + j) % 11] for j in range(11)]
            out.append(f"KIT_MONT_STEP_WIDE {8 * i}, {aoff}, {noff}, {k}, {area + 8 * i}, "
                       f"%{w[0]}, %{w[10]}, {regs(w)}")
        w = [ring[(k + j) % 11] for j in range(11)]
        out.append(f"KIT_MONT_LEAVE_WIDE {frame}, {noff}, {k}, {area + 8 * k}, {regs(w)}")
    return out


def text():
    o = [HEAD, 'extern "C" {\n']
    for k in range(FIRST, LAST + 1):
        o.append(f"void {name(k)}(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, "
                 "uint64_t);\n")
    o.append("}\n\n" + DOC + MACROS + "\n")
    for k in range(FIRST, LAST + 1):
        o.append(f'asm(KIT_MULX_BEGIN("{name(k)}")\n    KIT_MULX_PUSH\n')
        for line in routine(k):
            o.append(f'    "{line}\\n\\t"\n')
        o.append(f'    KIT_MULX_POP\n    KIT_MULX_END("{name(k)}"));\n\n')
    o.append("namespace bigarith::x86_64 {\n\nMontMulRoutine MontMulFixedRoutine(size_t k) {\n"
             "  switch (k) {\n")
    for k in range(FIRST, LAST + 1):
        o.append(f"    case {k}:\n      return {name(k)};\n")
    o.append("    default:\n      return nullptr;\n  }\n}\n\n}  // namespace bigarith::x86_64\n")
    return "".join(o)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text():
                sys.exit(f"{sys.argv[2]} is not what gen_montmul_fixed.py writes; run it again")
        return
    sys.stdout.write(text())


if __name__ == "__main__":
    main()
