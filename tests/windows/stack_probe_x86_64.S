/* ProbeCall(function, args, argCount, result) and ProbeDecoy in the Windows
 * x64 convention; see stack_probe.h. GNU assembler syntax.
 *
 * Every register that the callee must preserve gets a mark before the call:
 * rbx, rbp, rdi, rsi, r12 to r15 and xmm6 to xmm15. After the call nothing
 * but rsp's drift from its place is trusted, so the probe keeps what it
 * needs afterwards (its frame, the stack pointer at the call, the result
 * record) in static storage rather than in a register the callee could have
 * lost. Not reentrant: the stack checks run on one thread. */

        .data
        .balign 16
xmmMarks:                               /* xmm6 to xmm15, 16 bytes each */
        .quad   0x5eed066666660006, 0x06665eed00060666
        .quad   0x5eed077777770007, 0x07775eed00070777
        .quad   0x5eed088888880008, 0x08885eed00080888
        .quad   0x5eed099999990009, 0x09995eed00090999
        .quad   0x5eed0aaaaaaa000a, 0x0aaa5eed000a0aaa
        .quad   0x5eed0bbbbbbb000b, 0x0bbb5eed000b0bbb
        .quad   0x5eed0ccccccc000c, 0x0ccc5eed000c0ccc
        .quad   0x5eed0ddddddd000d, 0x0ddd5eed000d0ddd
        .quad   0x5eed0eeeeeee000e, 0x0eee5eed000e0eee
        .quad   0x5eed0fffffff000f, 0x0fff5eed000f0fff
savedFrame:     .quad 0                 /* rsp with the host's registers saved */
savedCallRsp:   .quad 0                 /* rsp right before the call */
savedResult:    .quad 0                 /* the ProbeResult */

/* kProbedRegisters in order: the general registers are bits 0 to 7, xmm6 to
 * xmm15 bits 8 to 17. */
        .macro  MARK_ALL
        movabsq $0x5eed0b0b5eed0b0b, %rbx
        movabsq $0x5eed0b0e5eed0b0e, %rbp
        movabsq $0x5eed0d1d5eed0d1d, %rdi
        movabsq $0x5eed05155eed0515, %rsi
        movabsq $0x5eed01125eed0112, %r12
        movabsq $0x5eed01135eed0113, %r13
        movabsq $0x5eed01145eed0114, %r14
        movabsq $0x5eed01155eed0115, %r15
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqa  xmmMarks+16*(\n-6)(%rip), %xmm\n
        .endr
        .endm

        .macro  CHECK_GENERAL reg, mark, bit
        movabsq $\mark, %r10
        cmpq    %r10, %\reg
        je      .Lkept\@
        orl     $(1 << \bit), %eax
.Lkept\@:
        .endm

        .macro  CHECK_XMM n
        pcmpeqb xmmMarks+16*(\n-6)(%rip), %xmm\n
        pmovmskb %xmm\n, %ecx
        cmpl    $0xffff, %ecx
        je      .Lkept\@
        orl     $(1 << (\n+2)), %eax
.Lkept\@:
        .endm

        .text
        .globl  ProbeCall
        .def    ProbeCall; .scl 2; .type 32; .endef
ProbeCall:
        pushq   %rbp
        pushq   %rbx
        pushq   %rdi
        pushq   %rsi
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $168, %rsp              /* xmm6 to xmm15, and 16-byte alignment */
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqa  %xmm\n, 16*(\n-6)(%rsp)
        .endr
        movq    %rsp, savedFrame(%rip)
        movq    %r9, savedResult(%rip)
        movq    %rcx, %r11              /* function */

        subq    $64, %rsp               /* kMaxProbeArgs words, home space included */
        xorl    %eax, %eax
1:      cmpl    %r8d, %eax
        jge     2f
        movq    (%rdx,%rax,8), %r10
        movq    %r10, (%rsp,%rax,8)
        incl    %eax
        jmp     1b
2:      movq    0(%rsp), %rcx
        movq    8(%rsp), %rdx
        movq    16(%rsp), %r8
        movq    24(%rsp), %r9
        movq    %rsp, savedCallRsp(%rip)
        MARK_ALL
        call    *%r11

        movq    savedResult(%rip), %r11
        movq    %rax, 8(%r11)           /* returned */
        movq    %rsp, %r10
        subq    savedCallRsp(%rip), %r10
        movq    %r10, 0(%r11)           /* stackDrift */
        xorl    %eax, %eax
        CHECK_GENERAL rbx, 0x5eed0b0b5eed0b0b, 0
        CHECK_GENERAL rbp, 0x5eed0b0e5eed0b0e, 1
        CHECK_GENERAL rdi, 0x5eed0d1d5eed0d1d, 2
        CHECK_GENERAL rsi, 0x5eed05155eed0515, 3
        CHECK_GENERAL r12, 0x5eed01125eed0112, 4
        CHECK_GENERAL r13, 0x5eed01135eed0113, 5
        CHECK_GENERAL r14, 0x5eed01145eed0114, 6
        CHECK_GENERAL r15, 0x5eed01155eed0115, 7
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        CHECK_XMM \n
        .endr
        movl    %eax, 16(%r11)          /* changedRegisters */

        movq    savedFrame(%rip), %rsp
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqa  16*(\n-6)(%rsp), %xmm\n
        .endr
        addq    $168, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rsi
        popq    %rdi
        popq    %rbx
        popq    %rbp
        ret

/* ProbeDecoy(fault, ...): rcx selects the fault. */
        .macro  FAULT n, instruction:vararg
        cmpq    $\n, %rcx
        jne     .Lnext\@
        \instruction
        ret
.Lnext\@:
        .endm

        .globl  ProbeDecoy
        .def    ProbeDecoy; .scl 2; .type 32; .endef
ProbeDecoy:
        movq    %rcx, %rax
        FAULT   0, xorl %ebx, %ebx
        FAULT   1, xorl %ebp, %ebp
        FAULT   2, xorl %edi, %edi
        FAULT   3, xorl %esi, %esi
        FAULT   4, xorl %r12d, %r12d
        FAULT   5, xorl %r13d, %r13d
        FAULT   6, xorl %r14d, %r14d
        FAULT   7, xorl %r15d, %r15d
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        FAULT   (\n+2), pxor %xmm\n, %xmm\n
        .endr
        cmpq    $18, %rcx
        jne     1f
        ret     $40                     /* pops five arguments' room */
1:      ret
