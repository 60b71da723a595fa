// The schoolbook rows of the Montgomery lengths, each product or square in one routine.
#include "numerion/kernels/x86_64/mulx_round.h"
#include "numerion/kernels/x86_64/routines.h"

// Each row below adds src * m into dst, which holds zeros or earlier rows, in four-limb rounds
// entered past the limbs its length lacks of a multiple of four, and stores its carry just past
// its end, where no earlier row reached.

// r := a a. The products a[i] a[j] for i < j go into r[1, 2n-1) first: row i adds a[i] a[i+1, n)
// at r + 2i + 1 and stores its carry at r[i + n]. A last pass doubles that sum, shifting on the
// carry flag (adcx x, x), and adds the squares on the diagonal on the overflow flag; the doubled
// sum is below 2^(128 n), so neither chain carries out. r[0, n) and r[2n-1] are zero on entry;
// n >= 2.
//   rdi the row's first limb of r   rsi a + i + 1   r8 the row's length   0(rsp) .. 24(rsp) the
//   round's four entries
asm(KIT_MULX_BEGIN("bigarith_sqr_triangle_mulx")  //
    KIT_MULX_PUSH
    "mov %rdi, %r12\n\t"
    "mov %rsi, %r13\n\t"
    "mov %rdx, %r14\n\t"
    "sub $32, %rsp\n\t"
    ".cfi_adjust_cfa_offset 32\n\t"
    "lea 40f(%rip), %rax\n\t"
    "mov %rax, (%rsp)\n\t"
    "lea 43f(%rip), %rax\n\t"
    "mov %rax, 8(%rsp)\n\t"
    "lea 42f(%rip), %rax\n\t"
    "mov %rax, 16(%rsp)\n\t"
    "lea 41f(%rip), %rax\n\t"
    "mov %rax, 24(%rsp)\n\t"
    "lea -1(%rdx), %r8\n\t"
    "add $8, %rdi\n\t"
    "add $8, %rsi\n\t"
    ".p2align 4\n"
    "1:\n\t"
    "mov -8(%rsi), %rdx\n\t"
    "lea (%rdi,%r8,8), %r9\n\t"
    "lea (%rsi,%r8,8), %r15\n\t"
    "mov %r8, %rax\n\t"
    "and $3, %rax\n\t"  // the entry for a length of this remainder
    "mov (%rsp,%rax,8), %r10\n\t"
    "neg %rax\n\t"
    "and $3, %rax\n\t"  // the limbs skipped at the entry
    "lea (%r8,%rax), %rcx\n\t"
    "neg %rcx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %eax, %eax\n\t"  // no carry; clears both flags
    "jmp *%r10\n\t"
    ".p2align 4\n\t"  //
    KIT_MULX_ROUND
    "mov %rax, (%r9)\n\t"
    "add $16, %rdi\n\t"
    "add $8, %rsi\n\t"
    "dec %r8\n\t"
    "jnz 1b\n\t"
    "mov %r12, %rdi\n\t"
    "lea (%r13,%r14,8), %rsi\n\t"
    "mov %r14, %rcx\n\t"
    "neg %rcx\n\t"
    "xor %eax, %eax\n\t"
    "6:\n\t"
    "mov (%rsi,%rcx,8), %rdx\n\t"
    "mulx %rdx, %rax, %rbx\n\t"
    "mov (%rdi), %r8\n\t"
    "mov 8(%rdi), %r9\n\t"
    "adcx %r8, %r8\n\t"
    "adox %rax, %r8\n\t"
    "adcx %r9, %r9\n\t"
    "adox %rbx, %r9\n\t"
    "mov %r8, (%rdi)\n\t"
    "mov %r9, 8(%rdi)\n\t"
    "lea 16(%rdi), %rdi\n\t"
    "lea 1(%rcx), %rcx\n\t"
    "jrcxz 7f\n\t"
    "jmp 6b\n\t"
    "7:\n\t"
    "add $32, %rsp\n\t"
    ".cfi_adjust_cfa_offset -32\n\t"  //
    KIT_MULX_POP                      //
        KIT_MULX_END("bigarith_sqr_triangle_mulx"));

// r[0, na + nb) := a b for r[0, na) zero on entry: row j adds a b[j] at r + j and stores its
// carry at r[j + na].
//   r9 r + j + na   r15 a + na   r12 b + j   r13 rows left   r10 the round's entry
//   r11 -(na rounded up to four)
asm(KIT_MULX_BEGIN("bigarith_mul_rows_mulx")  //
    KIT_MULX_PUSH
    "mov %rcx, %r12\n\t"
    "mov %r8, %r13\n\t"
    "lea (%rsi,%rdx,8), %r15\n\t"
    "lea (%rdi,%rdx,8), %r9\n\t"
    "mov %rdx, %rax\n\t"
    "neg %rax\n\t"
    "and $3, %rax\n\t"  // the limbs skipped at the entry
    "lea (%rdx,%rax), %r11\n\t"
    "neg %r11\n\t" KIT_MULX_PICK_ENTRY
    ".p2align 4\n"
    "1:\n\t"
    "mov (%r12), %rdx\n\t"
    "mov %r11, %rcx\n\t"
    "xor %ebp, %ebp\n\t"
    "xor %eax, %eax\n\t"  // no carry; clears both flags
    "jmp *%r10\n\t"
    ".p2align 4\n\t"  //
    KIT_MULX_ROUND
    "mov %rax, (%r9)\n\t"
    "add $8, %r9\n\t"
    "add $8, %r12\n\t"
    "dec %r13\n\t"
    "jnz 1b\n\t"  //
    KIT_MULX_POP  //
        KIT_MULX_END("bigarith_mul_rows_mulx"));
