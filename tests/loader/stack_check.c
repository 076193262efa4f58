/* See stack_check.h. */
#include "stack_check.h"

#if defined(__i386__)

int StackBytesRemoved(StackCheckedFn fn, const unsigned* args, int count, unsigned* result) {
    unsigned eax;
    unsigned long edx = (unsigned long)args; /* the arguments, then the move */
    unsigned long ecx = (unsigned long)count;
    /*
     * esi keeps the stack pointer of entry, to go back to; edi the one
     * just before the arguments are pushed, to measure against. The pushes
     * are placed so that the call sees a 16-byte aligned stack, as the
     * i386 System V ABI wants and Windows accepts. ebx, esi and edi survive
     * the call in any convention; eax, ecx and edx do not.
     */
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "leal (,%%ecx,4), %%eax\n\t"
        "subl %%eax, %%esp\n\t"
        "andl $-16, %%esp\n\t"
        "addl %%eax, %%esp\n\t"
        "movl %%esp, %%edi\n"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "call *%%ebx\n\t"
        "movl %%esp, %%edx\n\t"
        "subl %%edi, %%edx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(eax), "+d"(edx), "+c"(ecx)
        : "b"(fn)
        : "esi", "edi", "memory", "cc");
    *result = eax;
    /* The move is 0 when the callee removed all it was given. */
    return 4 * count + (int)(long)edx;
}

#else

typedef int StackCheckNotBuilt; /* nothing to check on other machines */

#endif
