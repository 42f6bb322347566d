/* ProbeCall(function, args, argCount, result) and ProbeDecoy, cdecl; see
 * stack_probe.h. i386, GNU assembler syntax; C names carry a leading
 * underscore on Win32. */
        .text
        .globl  _ProbeCall
        .def    _ProbeCall; .scl 2; .type 32; .endef
_ProbeCall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        subl    $4, %esp                /* -16(%ebp): esp right before the call */

        movl    16(%ebp), %ecx          /* argCount */
        movl    12(%ebp), %edx          /* args */
1:      testl   %ecx, %ecx
        jle     2f
        decl    %ecx
        pushl   (%edx,%ecx,4)
        jmp     1b
2:      movl    %esp, -16(%ebp)
        movl    $0x5eed0b0b, %ebx       /* preserved registers get marks */
        movl    $0x5eed0515, %esi
        movl    $0x5eed0d1d, %edi
        movl    8(%ebp), %eax
        call    *%eax

        movl    20(%ebp), %ecx          /* result */
        movl    %eax, 4(%ecx)
        movl    %esp, %eax
        subl    -16(%ebp), %eax
        movl    %eax, 0(%ecx)
        xorl    %eax, %eax              /* bit i: kProbedRegisters[i] changed */
        cmpl    $0x5eed0b0b, %ebx
        je      3f
        orl     $1, %eax
3:      cmpl    $0x5eed0515, %esi
        je      4f
        orl     $2, %eax
4:      cmpl    $0x5eed0d1d, %edi
        je      5f
        orl     $4, %eax
5:      movl    %eax, 8(%ecx)

        leal    -12(%ebp), %esp         /* drop the arguments and the local */
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

        .globl  _ProbeDecoy
        .def    _ProbeDecoy; .scl 2; .type 32; .endef
_ProbeDecoy:
        movl    4(%esp), %eax           /* fault */
        cmpl    $0, %eax
        jne     1f
        xorl    %ebx, %ebx
        ret
1:      cmpl    $1, %eax
        jne     2f
        xorl    %esi, %esi
        ret
2:      cmpl    $2, %eax
        jne     3f
        xorl    %edi, %edi
        ret
3:      cmpl    $3, %eax
        jne     4f
        ret     $20                     /* pops five arguments, as stdcall does */
4:      ret
