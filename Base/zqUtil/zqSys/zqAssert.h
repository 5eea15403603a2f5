#pragma once
// The base library's one reaction to a broken invariant: a message on standard output and an
// immediate, abnormal end of the process.

// Formats (printf-style, narrow) into a 1024-byte buffer, writes it and an end of line to
// standard output, flushes and aborts.
[[noreturn]] void fatalErrorA(const char* format, ...);
// "Assertion failed in file %s, line %d.\n", or "Assertion failed.\n" without a source file.
[[noreturn]] void assertFailed(const char* sourceFile, int line);

#define ZQ_ASSERT(cond)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            assertFailed(__FILE__, __LINE__);                                                                \
    } while (0)
