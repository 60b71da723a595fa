// The Montgomery reduction in one routine.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

// The whole reduction in one routine, so a pass costs no call and no dispatch. The passes are
// chained by q alone: each pass makes its limbs 0 and 1 first with plain adds (limb 0 of the sum
// is zero, its carry is whether t[i] was), and the next pass's q from limb 1 straight away, so
// the next pass need not wait for this one's stores (limb 1 is still stored: the last pass's
// lands in the high half). Limbs 2 .. k-1 follow in four-limb rounds, entered past the limbs
// that k - 2 lacks of a multiple of four. Last loops add the parked carries and take n off the
// sum when it is not below n. k >= 2.
//   rdi t (the pass's first limb)   rsi n   rdx q   r8 the next pass's q   r9 t + k   r15 n + k
//   r10 the round's entry   r11 -(k - 2 rounded up to four)   r13 r   r14 k   0(rsp) passes
//   left   8(rsp) ninv
asm(KIT_MULX_BEGIN("bigarith_redc_mulx")  //
    KIT_MULX_PUSH
    "push %rcx\n\t"
    ".cfi_adjust_cfa_offset 8\n\t"
    "push %rdx\n\t"
    ".cfi_adjust_cfa_offset 8\n\t"
    "mov %r8, %r13\n\t"
    "mov %rdx, %r14\n\t"
    "lea -2(%rdx), %r11\n\t"
    "mov %r11, %rax\n\t"
    "neg %rax\n\t"
    "and $3, %rax\n\t"  // the limbs skipped at the entry
    "add %rax, %r11\n\t"
    "neg %r11\n\t" KIT_MULX_PICK_ENTRY
    "lea (%rsi,%rdx,8), %r15\n\t"
    "lea (%rdi,%rdx,8), %r9\n\t"
    "mov (%rdi), %rdx\n\t"
    "imul %rcx, %rdx\n\t"
    ".p2align 4\n"
    "1:\n\t"
    "mulx (%rsi), %rbx, %rbp\n\t"
    "mulx 8(%rsi), %r12, %rax\n\t"
    "neg %rbx\n\t"  // the carry out of limb 0
    "adc %rbp, %r12\n\t"
    "adc $0, %rax\n\t"
    "add 8(%rdi), %r12\n\t"
    "adc $0, %rax\n\t"
    "mov %r12, 8(%rdi)\n\t"
    "mov %r12, %r8\n\t"
    "imul 8(%rsp), %r8\n\t"
    "mov %r11, %rcx\n\t"
    "mov %rax, %rbp\n\t"
    "xor %ebx, %ebx\n\t"  // clears both flags
    "jrcxz 44f\n\t"
    "jmp *%r10\n\t"
    ".p2align 4\n\t"  //
    KIT_MULX_ROUND
    "mov %rax, (%rdi)\n\t"
    "mov %r8, %rdx\n\t"
    "add $8, %rdi\n\t"
    "add $8, %r9\n\t"
    "decq (%rsp)\n\t"
    "jnz 1b\n\t"
    // r := t[k, 2k) + t[0, k); rdi is t + k now. inc leaves the carry flag alone.
    "mov %r14, %rcx\n\t"
    "lea (%rdi,%rcx,8), %rsi\n\t"
    "lea (%r13,%rcx,8), %r13\n\t"
    "neg %rcx\n\t"
    "xor %eax, %eax\n\t"
    "6:\n\t"
    "mov (%rsi,%rcx,8), %rax\n\t"
    "adc (%rdi,%rcx,8), %rax\n\t"
    "mov %rax, (%r13,%rcx,8)\n\t"
    "inc %rcx\n\t"
    "jnz 6b\n\t"
    "setc %r10b\n\t"
    "movzbl %r10b, %r10d\n\t"
    // t[0, k) := r - n. The sum is below 2n: it takes n off unless that borrows with no carry.
    "mov %r14, %rcx\n\t"
    "neg %rcx\n\t"
    "xor %eax, %eax\n\t"
    "7:\n\t"
    "mov (%r13,%rcx,8), %rax\n\t"
    "sbb (%r15,%rcx,8), %rax\n\t"
    "mov %rax, (%rdi,%rcx,8)\n\t"
    "inc %rcx\n\t"
    "jnz 7b\n\t"
    "sbb $0, %r10\n\t"
    "jc 9f\n\t"
    "mov %r14, %rcx\n\t"
    "neg %rcx\n\t"
    "8:\n\t"
    "mov (%rdi,%rcx,8), %rax\n\t"
    "mov %rax, (%r13,%rcx,8)\n\t"
    "inc %rcx\n\t"
    "jnz 8b\n\t"
    "9:\n\t"
    "add $16, %rsp\n\t"
    ".cfi_adjust_cfa_offset -16\n\t"  //
    KIT_MULX_POP                      //
        KIT_MULX_END("bigarith_redc_mulx"));
