#pragma once
// The loggers' sentence framing: '$', the body, '*', the XOR of the body bytes as two
// upper-case hex digits, CR, LF. A framed sentence fits a 512-byte buffer with its
// terminating zero, so a body may have at most 505 bytes.

#include <cstddef>

constexpr size_t kSentenceBufferSize = 512;
constexpr size_t kMaxSentenceBody = kSentenceBufferSize - 7;

// XOR of the bytes.
unsigned char sentenceChecksum(const char* body, size_t length);

// Frames the body into out (zeroed first, kSentenceBufferSize bytes); gives the framed length,
// or -1 with out left empty when the body is null or longer than kMaxSentenceBody.
int frameSentence(const char* body, char* out);
