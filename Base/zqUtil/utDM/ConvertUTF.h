#pragma once
// Conversions between the Unicode encoding forms over caller buffers, in the manner of the
// Unicode Consortium's reference routines: each advances the source and target cursors over
// what it converted and stops at the first sequence it cannot handle.

#include <cstdint>

using UTF32 = uint32_t;
using UTF16 = uint16_t;
using UTF8 = uint8_t;

enum ConversionResult
{
    conversionOK = 0,
    sourceExhausted = 1, // a sequence is cut off at the end of the source
    targetExhausted = 2, // the cursors stop before the unit that does not fit
    sourceIllegal = 3,   // the cursors stop at the offending unit
};

enum ConversionFlags
{
    strictConversion = 0,
    // Unpaired surrogates and values above U+10FFFF become U+FFFD instead of stopping.
    lenientConversion = 1,
};

ConversionResult convertUtf8ToUtf16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult convertUtf16ToUtf8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult convertUtf8ToUtf32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
ConversionResult convertUtf32ToUtf8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult convertUtf16ToUtf32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult convertUtf32ToUtf16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);

// Whether the one UTF-8 sequence starting at `source` is complete within `sourceEnd` and legal.
bool isLegalUtf8Sequence(const UTF8* source, const UTF8* sourceEnd);
// Whether the `length` bytes at `source` form one legal UTF-8 sequence.
bool isLegalUtf8(const UTF8* source, int length);
