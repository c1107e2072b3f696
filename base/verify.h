/*
 * Two abort macros for broken invariants: each prints the failing text with its file and line to
 * standard error and then calls std::abort, so no destructors or exit handlers run.
 */
#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant of the program itself (never input from the world): print where, then abort.
#define VERIFY(condition)                                                                          \
    do {                                                                                           \
        if (!(condition)) [[unlikely]] {                                                           \
            std::fprintf(stderr, "VERIFY(%s) failed at %s:%d\n", #condition, __FILE__, __LINE__);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Aborts unconditionally; as with VERIFY, the do-while(0) wrapper makes it a single statement that
// fits after an unbraced if before an else.
#define VERIFY_NOT_REACHED()                                                                       \
    do {                                                                                           \
        std::fprintf(stderr, "VERIFY_NOT_REACHED() at %s:%d\n", __FILE__, __LINE__);               \
        std::abort();                                                                              \
    } while (0)
