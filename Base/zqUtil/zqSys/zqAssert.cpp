/*
 * Ends the process after printing a message; neither function returns.
 */
#include "zqAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
thread_local char t_messageBuffer[1024];
}

void fatalErrorA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and the terminator.
    std::vsnprintf(t_messageBuffer, sizeof t_messageBuffer, format ? format : "", args);
    va_end(args);
    std::fputs(t_messageBuffer, stdout);
    std::fputs("\n", stdout);
    // abort need not flush stdio buffers, so the message could be lost without this.
    std::fflush(stdout);
    std::abort();
}

void assertFailed(const char* sourceFile, int line)
{
    if (sourceFile)
        fatalErrorA("Assertion failed in file %s, line %d.\n", sourceFile, line);
    fatalErrorA("Assertion failed.\n");
}
