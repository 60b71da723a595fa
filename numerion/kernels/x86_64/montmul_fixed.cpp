// Written by gen_montmul_fixed.py; change that and run it again instead of editing this file.
// clang-format off
// Montgomery products modulo numbers of two to sixteen limbs, each length its own routine.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

extern "C" {
void bigarith_mont_mul2_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul3_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul4_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul5_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul6_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul7_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul8_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul9_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul10_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul11_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul12_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul13_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul14_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul15_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
void bigarith_mont_mul16_mulx(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
}

// Operand scanning with the reduction interleaved: k steps of t := (t + a b[i] + q n) / 2^64,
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
asm(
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

asm(KIT_MULX_BEGIN("bigarith_mont_mul2_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 48\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %rcx, %rbp, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %rbp, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_LEAVE 48, %rdi, 0, %rax, %rcx, %rbp\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul2_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul3_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 56\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %rbp, %r8, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r8, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %rax\n\t"
    "KIT_MONT_LEAVE 56, %rdi, 0, %rbx, %rbp, %r8, %rax\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul3_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul4_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 64\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %r8, %r9, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r9, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %rax\n\t"
    "KIT_MONT_STEP 24, %rsi, 0, %rdi, 0, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %rax, %rbx\n\t"
    "KIT_MONT_LEAVE 64, %rdi, 0, %rcx, %r8, %r9, %rax, %rbx\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul4_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul5_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 72\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %r9, %r10, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r10, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %rax\n\t"
    "KIT_MONT_STEP 24, %rsi, 0, %rdi, 0, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsi, 0, %rdi, 0, %r8, %rcx, %rbp, %r8, %r9, %r10, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_LEAVE 72, %rdi, 0, %rbp, %r9, %r10, %rax, %rbx, %rcx\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul5_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul6_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 80\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %r10, %r11, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r11, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %rax\n\t"
    "KIT_MONT_STEP 24, %rsi, 0, %rdi, 0, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsi, 0, %rdi, 0, %r8, %rcx, %rbp, %r8, %r9, %r10, %r11, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 40, %rsi, 0, %rdi, 0, %r9, %rbp, %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_LEAVE 80, %rdi, 0, %r8, %r10, %r11, %rax, %rbx, %rcx, %rbp\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul6_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul7_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 88\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %r11, %r12, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r12, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %rax\n\t"
    "KIT_MONT_STEP 24, %rsi, 0, %rdi, 0, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsi, 0, %rdi, 0, %r8, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 40, %rsi, 0, %rdi, 0, %r9, %rbp, %r8, %r9, %r10, %r11, %r12, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP 48, %rsi, 0, %rdi, 0, %r10, %r8, %r9, %r10, %r11, %r12, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_LEAVE 88, %rdi, 0, %r9, %r11, %r12, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul7_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul8_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 96\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "KIT_MONT_STEP 0, %rsi, 0, %rdi, 0, %rax, %r12, %r13, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP 8, %rsi, 0, %rdi, 0, %rbx, %r13, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP 16, %rsi, 0, %rdi, 0, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rax\n\t"
    "KIT_MONT_STEP 24, %rsi, 0, %rdi, 0, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsi, 0, %rdi, 0, %r8, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 40, %rsi, 0, %rdi, 0, %r9, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP 48, %rsi, 0, %rdi, 0, %r10, %r8, %r9, %r10, %r11, %r12, %r13, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP 56, %rsi, 0, %rdi, 0, %r11, %r9, %r10, %r11, %r12, %r13, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_LEAVE 96, %rdi, 0, %r10, %r12, %r13, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul8_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul9_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 248\n\t"
    "KIT_MONT_COPY %rsi, 104, 9\n\t"
    "KIT_MONT_COPY %rdi, 176, 9\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP 0, %rsp, 104, %rsp, 176, %rax, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP 8, %rsp, 104, %rsp, 176, %rbx, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP 16, %rsp, 104, %rsp, 176, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP 24, %rsp, 104, %rsp, 176, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsp, 104, %rsp, 176, %r8, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 40, %rsp, 104, %rsp, 176, %r9, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP 48, %rsp, 104, %rsp, 176, %r10, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP 56, %rsp, 104, %rsp, 176, %r11, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP 64, %rsp, 104, %rsp, 176, %r12, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_LEAVE 248, %rsp, 176, %r11, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul9_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul10_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 272\n\t"
    "KIT_MONT_COPY %rsi, 112, 10\n\t"
    "KIT_MONT_COPY %rdi, 192, 10\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "xor %edi, %edi\n\t"
    "KIT_MONT_STEP 0, %rsp, 112, %rsp, 192, %rax, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP 8, %rsp, 112, %rsp, 192, %rbx, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi\n\t"
    "KIT_MONT_STEP 16, %rsp, 112, %rsp, 192, %rcx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax\n\t"
    "KIT_MONT_STEP 24, %rsp, 112, %rsp, 192, %rbp, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx\n\t"
    "KIT_MONT_STEP 32, %rsp, 112, %rsp, 192, %r8, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP 40, %rsp, 112, %rsp, 192, %r9, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP 48, %rsp, 112, %rsp, 192, %r10, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP 56, %rsp, 112, %rsp, 192, %r11, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP 64, %rsp, 112, %rsp, 192, %r12, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP 72, %rsp, 112, %rsp, 192, %r13, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_LEAVE 272, %rsp, 192, %r12, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul10_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul11_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 312\n\t"
    "KIT_MONT_COPY %rsi, 136, 11\n\t"
    "KIT_MONT_COPY %rdi, 224, 11\n\t"
    "movq $0, 120(%rsp)\n\t"
    "movq $0, 128(%rsp)\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP_HIGH 0, 136, 216, 224, 304, 120, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_HIGH 8, 136, 216, 224, 304, 120, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_HIGH 16, 136, 216, 224, 304, 120, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_HIGH 24, 136, 216, 224, 304, 120, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_HIGH 32, 136, 216, 224, 304, 120, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_HIGH 40, 136, 216, 224, 304, 120, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_HIGH 48, 136, 216, 224, 304, 120, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_HIGH 56, 136, 216, 224, 304, 120, %r11, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_HIGH 64, 136, 216, 224, 304, 120, %r12, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_HIGH 72, 136, 216, 224, 304, 120, %r13, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_HIGH 80, 136, 216, 224, 304, 120, %rsi, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_LEAVE 312, %rsp, 224, 120(%rsp), %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul11_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul12_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 336\n\t"
    "KIT_MONT_COPY %rsi, 144, 12\n\t"
    "KIT_MONT_COPY %rdi, 240, 12\n\t"
    "movq $0, 128(%rsp)\n\t"
    "movq $0, 136(%rsp)\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "xor %edi, %edi\n\t"
    "KIT_MONT_STEP_HIGH 0, 144, 232, 240, 328, 128, %rax, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi\n\t"
    "KIT_MONT_STEP_HIGH 8, 144, 232, 240, 328, 128, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax\n\t"
    "KIT_MONT_STEP_HIGH 16, 144, 232, 240, 328, 128, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_HIGH 24, 144, 232, 240, 328, 128, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_HIGH 32, 144, 232, 240, 328, 128, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_HIGH 40, 144, 232, 240, 328, 128, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_HIGH 48, 144, 232, 240, 328, 128, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_HIGH 56, 144, 232, 240, 328, 128, %r11, %r10, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_HIGH 64, 144, 232, 240, 328, 128, %r12, %r11, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_HIGH 72, 144, 232, 240, 328, 128, %r13, %r12, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_HIGH 80, 144, 232, 240, 328, 128, %rsi, %r13, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP_HIGH 88, 144, 232, 240, 328, 128, %rdi, %rsi, %rdi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_LEAVE 336, %rsp, 240, 128(%rsp), %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rdi\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul12_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul13_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 568\n\t"
    "KIT_MONT_COPY %rsi, 360, 13\n\t"
    "KIT_MONT_COPY %rdi, 464, 13\n\t"
    "KIT_MONT_ZERO 136, 28\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP_WIDE 0, 360, 464, 13, 136, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 8, 360, 464, 13, 144, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 16, 360, 464, 13, 152, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 24, 360, 464, 13, 160, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_WIDE 32, 360, 464, 13, 168, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_WIDE 40, 360, 464, 13, 176, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_WIDE 48, 360, 464, 13, 184, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_WIDE 56, 360, 464, 13, 192, %r11, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_WIDE 64, 360, 464, 13, 200, %r12, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_WIDE 72, 360, 464, 13, 208, %r13, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_WIDE 80, 360, 464, 13, 216, %rsi, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP_WIDE 88, 360, 464, 13, 224, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 96, 360, 464, 13, 232, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_LEAVE_WIDE 568, 464, 13, 240, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul13_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul14_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 608\n\t"
    "KIT_MONT_COPY %rsi, 384, 14\n\t"
    "KIT_MONT_COPY %rdi, 496, 14\n\t"
    "KIT_MONT_ZERO 144, 30\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP_WIDE 0, 384, 496, 14, 144, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 8, 384, 496, 14, 152, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 16, 384, 496, 14, 160, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 24, 384, 496, 14, 168, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_WIDE 32, 384, 496, 14, 176, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_WIDE 40, 384, 496, 14, 184, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_WIDE 48, 384, 496, 14, 192, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_WIDE 56, 384, 496, 14, 200, %r11, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_WIDE 64, 384, 496, 14, 208, %r12, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_WIDE 72, 384, 496, 14, 216, %r13, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_WIDE 80, 384, 496, 14, 224, %rsi, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP_WIDE 88, 384, 496, 14, 232, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 96, 384, 496, 14, 240, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 104, 384, 496, 14, 248, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_LEAVE_WIDE 608, 496, 14, 256, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul14_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul15_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 648\n\t"
    "KIT_MONT_COPY %rsi, 408, 15\n\t"
    "KIT_MONT_COPY %rdi, 528, 15\n\t"
    "KIT_MONT_ZERO 152, 32\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP_WIDE 0, 408, 528, 15, 152, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 8, 408, 528, 15, 160, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 16, 408, 528, 15, 168, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 24, 408, 528, 15, 176, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_WIDE 32, 408, 528, 15, 184, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_WIDE 40, 408, 528, 15, 192, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_WIDE 48, 408, 528, 15, 200, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_WIDE 56, 408, 528, 15, 208, %r11, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_WIDE 64, 408, 528, 15, 216, %r12, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_WIDE 72, 408, 528, 15, 224, %r13, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_WIDE 80, 408, 528, 15, 232, %rsi, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP_WIDE 88, 408, 528, 15, 240, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 96, 408, 528, 15, 248, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 104, 408, 528, 15, 256, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 112, 408, 528, 15, 264, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_LEAVE_WIDE 648, 528, 15, 272, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul15_mulx"));

asm(KIT_MULX_BEGIN("bigarith_mont_mul16_mulx")
    KIT_MULX_PUSH
    "KIT_MONT_ENTER 688\n\t"
    "KIT_MONT_COPY %rsi, 432, 16\n\t"
    "KIT_MONT_COPY %rdi, 560, 16\n\t"
    "KIT_MONT_ZERO 160, 34\n\t"
    "xor %eax, %eax\n\t"
    "xor %ebx, %ebx\n\t"
    "xor %ecx, %ecx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %r8d, %r8d\n\t"
    "xor %r9d, %r9d\n\t"
    "xor %r10d, %r10d\n\t"
    "xor %r11d, %r11d\n\t"
    "xor %r12d, %r12d\n\t"
    "xor %r13d, %r13d\n\t"
    "xor %esi, %esi\n\t"
    "KIT_MONT_STEP_WIDE 0, 432, 560, 16, 160, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 8, 432, 560, 16, 168, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 16, 432, 560, 16, 176, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 24, 432, 560, 16, 184, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_WIDE 32, 432, 560, 16, 192, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_STEP_WIDE 40, 432, 560, 16, 200, %r9, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    "KIT_MONT_STEP_WIDE 48, 432, 560, 16, 208, %r10, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9\n\t"
    "KIT_MONT_STEP_WIDE 56, 432, 560, 16, 216, %r11, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10\n\t"
    "KIT_MONT_STEP_WIDE 64, 432, 560, 16, 224, %r12, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11\n\t"
    "KIT_MONT_STEP_WIDE 72, 432, 560, 16, 232, %r13, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12\n\t"
    "KIT_MONT_STEP_WIDE 80, 432, 560, 16, 240, %rsi, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13\n\t"
    "KIT_MONT_STEP_WIDE 88, 432, 560, 16, 248, %rax, %rsi, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi\n\t"
    "KIT_MONT_STEP_WIDE 96, 432, 560, 16, 256, %rbx, %rax, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax\n\t"
    "KIT_MONT_STEP_WIDE 104, 432, 560, 16, 264, %rcx, %rbx, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx\n\t"
    "KIT_MONT_STEP_WIDE 112, 432, 560, 16, 272, %rbp, %rcx, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx\n\t"
    "KIT_MONT_STEP_WIDE 120, 432, 560, 16, 280, %r8, %rbp, %r8, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp\n\t"
    "KIT_MONT_LEAVE_WIDE 688, 560, 16, 288, %r9, %r10, %r11, %r12, %r13, %rsi, %rax, %rbx, %rcx, %rbp, %r8\n\t"
    KIT_MULX_POP
    KIT_MULX_END("bigarith_mont_mul16_mulx"));

namespace bigarith::x86_64 {

MontMulRoutine MontMulFixedRoutine(size_t k) {
  switch (k) {
    case 2:
      return bigarith_mont_mul2_mulx;
    case 3:
      return bigarith_mont_mul3_mulx;
    case 4:
      return bigarith_mont_mul4_mulx;
    case 5:
      return bigarith_mont_mul5_mulx;
    case 6:
      return bigarith_mont_mul6_mulx;
    case 7:
      return bigarith_mont_mul7_mulx;
    case 8:
      return bigarith_mont_mul8_mulx;
    case 9:
      return bigarith_mont_mul9_mulx;
    case 10:
      return bigarith_mont_mul10_mulx;
    case 11:
      return bigarith_mont_mul11_mulx;
    case 12:
      return bigarith_mont_mul12_mulx;
    case 13:
      return bigarith_mont_mul13_mulx;
    case 14:
      return bigarith_mont_mul14_mulx;
    case 15:
      return bigarith_mont_mul15_mulx;
    case 16:
      return bigarith_mont_mul16_mulx;
    default:
      return nullptr;
  }
}

}  // namespace bigarith::x86_64
