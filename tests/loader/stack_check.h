/*
 * Calls a function the way a 32-bit x86 caller of a stdcall function does
 * and measures what the callee removed from the stack: a callee that takes
 * other arguments than its caller pushed leaves the stack pointer moved,
 * which corrupts the caller's frame. i386 only.
 */
#ifndef QRVL_STACK_CHECK_H
#define QRVL_STACK_CHECK_H

#if defined(__i386__)
#define QRVL_HAVE_STACK_CHECK 1

typedef void (*StackCheckedFn)(void);

/*
 * Pushes args[count - 1] down to args[0] (args[0] is the first argument),
 * calls fn, and returns the bytes the callee removed: 4 * count for a
 * stdcall function of exactly these arguments, 0 for a cdecl one. The
 * stack pointer is put back whatever the callee did. *result receives the
 * callee's EAX.
 */
int StackBytesRemoved(StackCheckedFn fn, const unsigned* args, int count, unsigned* result);

#endif

#endif /* QRVL_STACK_CHECK_H */
