/*
 * Shows that StackBytesRemoved tells what a callee removed from the stack:
 * stdcall functions of 0 to 8 arguments given exactly their arguments,
 * given too few or too many, and cdecl functions, which remove nothing.
 * Prints one line per case and "N passed, N failed"; i386 only.
 */
#include <stdio.h>

#include "stack_check.h"

#if defined(__i386__)

#define STDCALL __attribute__((stdcall, noinline))
#define CDECL __attribute__((cdecl, noinline))

static unsigned STDCALL None(void) { return 70; }
static unsigned STDCALL One(unsigned a) { return a + 1; }
static unsigned STDCALL Two(unsigned a, unsigned b) { return a * 10 + b; }
static unsigned STDCALL Three(unsigned a, unsigned b, unsigned c) { return a * 100 + b * 10 + c; }
static unsigned STDCALL Eight(unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f, unsigned g,
                              unsigned h) {
    return a + b + c + d + e + f + g + h;
}
static unsigned CDECL CdeclTwo(unsigned a, unsigned b) { return a * 10 + b; }

int main(void) {
    static const unsigned args[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* what;
        StackCheckedFn fn;
        int pushed;  /* argument words pushed */
        int removed; /* bytes the callee must be seen to remove */
        int result;  /* its result, or -1 when it read arguments not pushed */
    } cases[] = {
        {"stdcall, no arguments", (StackCheckedFn)None, 0, 0, 70},
        {"stdcall, 1 argument", (StackCheckedFn)One, 1, 4, 2},
        {"stdcall, 2 arguments", (StackCheckedFn)Two, 2, 8, 12},
        {"stdcall, 3 arguments", (StackCheckedFn)Three, 3, 12, 123},
        {"stdcall, 8 arguments", (StackCheckedFn)Eight, 8, 32, 36},
        {"stdcall of 2 given 3: removes its own 2", (StackCheckedFn)Two, 3, 8, 12},
        {"stdcall of 3 given 2: removes its own 3", (StackCheckedFn)Three, 2, 12, -1},
        {"stdcall of 8 given 1", (StackCheckedFn)Eight, 1, 32, -1},
        {"cdecl of 2 given 2: removes nothing", (StackCheckedFn)CdeclTwo, 2, 0, 12},
    };
    int passed = 0, failed = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        unsigned result = 0;
        int removed = StackBytesRemoved(cases[i].fn, args, cases[i].pushed, &result);
        int ok = removed == cases[i].removed && (cases[i].result < 0 || result == (unsigned)cases[i].result);
        printf("%s: %s: removed %d bytes (expected %d), result %u\n", ok ? "ok" : "FAILED", cases[i].what, removed,
               cases[i].removed, result);
        if (ok)
            ++passed;
        else
            ++failed;
    }
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

#else

int main(void) {
    printf("stack_check_test: not an i386 build\n");
    return 1;
}

#endif
