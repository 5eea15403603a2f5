/*
 * Builds a sentence around a command body in a buffer cleared beforehand, so the text ends in a
 * zero without one being written.
 */
#include "SentenceFrame.h"

#include <cstring>

unsigned char sentenceChecksum(const char* body, size_t length)
{
    unsigned char sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum ^= static_cast<unsigned char>(body[i]);
    return sum;
}

int frameSentence(const char* body, char* out)
{
    std::memset(out, 0, kSentenceBufferSize);
    if (!body)
        return -1;
    const size_t n = std::strlen(body);
    if (n > kMaxSentenceBody)
        return -1;
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char sum = sentenceChecksum(body, n);
    out[0] = '$';
    std::memcpy(out + 1, body, n);
    out[n + 1] = '*';
    // High four bits first: the body "A" sums to 0x41 and becomes $A*41 with CR and LF, 7 bytes.
    out[n + 2] = kHex[sum >> 4];
    out[n + 3] = kHex[sum & 0x0F];
    out[n + 4] = '\r';
    out[n + 5] = '\n';
    return static_cast<int>(n + 6);
}
