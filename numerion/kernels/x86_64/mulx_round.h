// Pieces shared by the routines written in assembly: their head, tail and register saves, and
// the four-limb round of the row routines: dst[i, i+4) += src[i, i+4) * rdx, with r9 and r15
// just past the row in dst and src and rcx = i counting up to zero from below. The high halves
// of the products ride the carry flag (adcx), the limbs of dst the overflow flag (adox); lea and
// jrcxz leave both alone, so one pair of chains runs through the whole row. A row whose length
// is not a multiple of four starts at the entry 4n+1 .. 4n+3 that skips the missing limbs, with
// rcx lowered by as many: the carry enters in rax at entries 40 and 42 and in rbp at 41 and 43,
// and leaves in rax at label 44 (with both flags still to add). rbx holds each product limb
// until it is stored.
#pragma once

#define KIT_MULX_ROUND                   \
  "40:\n\t"                              \
  "mulx (%r15,%rcx,8), %rbx, %rbp\n\t"   \
  "adcx %rax, %rbx\n\t"                  \
  "adox (%r9,%rcx,8), %rbx\n\t"          \
  "mov %rbx, (%r9,%rcx,8)\n\t"           \
  "41:\n\t"                              \
  "mulx 8(%r15,%rcx,8), %rbx, %rax\n\t"  \
  "adcx %rbp, %rbx\n\t"                  \
  "adox 8(%r9,%rcx,8), %rbx\n\t"         \
  "mov %rbx, 8(%r9,%rcx,8)\n\t"          \
  "42:\n\t"                              \
  "mulx 16(%r15,%rcx,8), %rbx, %rbp\n\t" \
  "adcx %rax, %rbx\n\t"                  \
  "adox 16(%r9,%rcx,8), %rbx\n\t"        \
  "mov %rbx, 16(%r9,%rcx,8)\n\t"         \
  "43:\n\t"                              \
  "mulx 24(%r15,%rcx,8), %rbx, %rax\n\t" \
  "adcx %rbp, %rbx\n\t"                  \
  "adox 24(%r9,%rcx,8), %rbx\n\t"        \
  "mov %rbx, 24(%r9,%rcx,8)\n\t"         \
  "lea 4(%rcx), %rcx\n\t"                \
  "jrcxz 44f\n\t"                        \
  "jmp 40b\n\t"                          \
  "44:\n\t"                              \
  "mov $0, %ebx\n\t"                     \
  "adcx %rbx, %rax\n\t"                  \
  "adox %rbx, %rax\n\t"

// r10 := the entry label 40 + rax (rax = 0 .. 3, the limbs a row skips at its entry), rbx
// clobbered.
#define KIT_MULX_PICK_ENTRY \
  "lea 40f(%rip), %r10\n\t" \
  "lea 41f(%rip), %rbx\n\t" \
  "cmp $1, %rax\n\t"        \
  "cmove %rbx, %r10\n\t"    \
  "lea 42f(%rip), %rbx\n\t" \
  "cmp $2, %rax\n\t"        \
  "cmove %rbx, %r10\n\t"    \
  "lea 43f(%rip), %rbx\n\t" \
  "cmp $3, %rax\n\t"        \
  "cmove %rbx, %r10\n\t"

// Callee-saved registers in and out, with their unwind notes.
#define KIT_MULX_PUSH                                                                  \
  "push %rbx\n\t.cfi_adjust_cfa_offset 8\n\tpush %rbp\n\t.cfi_adjust_cfa_offset 8\n\t" \
  "push %r12\n\t.cfi_adjust_cfa_offset 8\n\tpush %r13\n\t.cfi_adjust_cfa_offset 8\n\t" \
  "push %r14\n\t.cfi_adjust_cfa_offset 8\n\tpush %r15\n\t.cfi_adjust_cfa_offset 8\n\t"
#define KIT_MULX_POP                                                                   \
  "pop %r15\n\t.cfi_adjust_cfa_offset -8\n\tpop %r14\n\t.cfi_adjust_cfa_offset -8\n\t" \
  "pop %r13\n\t.cfi_adjust_cfa_offset -8\n\tpop %r12\n\t.cfi_adjust_cfa_offset -8\n\t" \
  "pop %rbp\n\t.cfi_adjust_cfa_offset -8\n\tpop %rbx\n\t.cfi_adjust_cfa_offset -8\n\t"

// The routine's head and tail as a function of the C calling convention, seen by the kernels
// but not exported from the program.
#define KIT_MULX_BEGIN(name)                                                                       \
  ".text\n\t.p2align 5\n\t.globl " name "\n\t.hidden " name "\n\t.type " name ", @function\n" name \
  ":\n\t.cfi_startproc\n\t"
#define KIT_MULX_END(name) "ret\n\t.cfi_endproc\n\t.size " name ", .-" name "\n\t"
