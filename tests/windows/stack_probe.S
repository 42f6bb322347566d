/* ProbeCall(function, args, argCount, result), cdecl; see stack_probe.h.
 * i386, GNU assembler syntax; C names carry a leading underscore on Win32. */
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
        movl    $0x5eed0b0b, %ebx       /* callee-saved registers get marks */
        movl    $0x5eed0515, %esi
        movl    $0x5eed0d1d, %edi
        movl    8(%ebp), %eax
        call    *%eax

        movl    20(%ebp), %ecx          /* result */
        movl    %eax, 4(%ecx)
        movl    %esp, %eax
        subl    -16(%ebp), %eax
        movl    %eax, 0(%ecx)
        xorl    %eax, %eax
        cmpl    $0x5eed0b0b, %ebx
        jne     3f
        cmpl    $0x5eed0515, %esi
        jne     3f
        cmpl    $0x5eed0d1d, %edi
        jne     3f
        movl    $1, %eax
3:      movl    %eax, 8(%ecx)

        leal    -12(%ebp), %esp         /* drop the arguments and the local */
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
