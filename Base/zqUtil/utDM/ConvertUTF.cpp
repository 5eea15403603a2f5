/*
 * Converts text between UTF-8, UTF-16 and UTF-32, one code point per loop pass. A reader yields a
 * UTF32 value, checkScalar vets it in the conversions from UTF-8 and UTF-32, and it is stored only
 * once its whole encoded form fits. The six converters work on local copies of the cursors and
 * store them back after the loop, so whatever the result, the caller's pointers never stand inside
 * a sequence and the call can be resumed from there.
 */
#include "ConvertUTF.h"

namespace
{
constexpr UTF32 kReplacement = 0xFFFD;
constexpr UTF32 kMaxLegal = 0x10FFFF;
constexpr UTF32 kHighStart = 0xD800, kHighEnd = 0xDBFF, kLowStart = 0xDC00, kLowEnd = 0xDFFF;

inline bool isSurrogate(UTF32 c)
{
    return c >= kHighStart && c <= kLowEnd;
}

// Bytes following a lead byte (5- and 6-byte forms are never legal but are measured).
inline int trailingBytes(UTF8 lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// One code point from UTF-16; the cursor moves past what was read.
ConversionResult readUtf16(const UTF16*& source, const UTF16* sourceEnd, ConversionFlags flags, UTF32& ch)
{
    const UTF16* start = source;
    ch = *source++;
    if (ch >= kHighStart && ch <= kHighEnd)
    {
        if (source >= sourceEnd)
        {
            // A high surrogate as the last unit is reported as exhausted under either flag, and
            // the cursor goes back to it so the caller can retry once the next unit has arrived.
            source = start;
            return sourceExhausted;
        }
        // The next unit is only looked at here and consumed once it proves to be a low surrogate;
        // a lone high surrogate replaced in lenient mode leaves it to be read in its own right.
        const UTF32 ch2 = *source;
        if (ch2 >= kLowStart && ch2 <= kLowEnd)
        {
            // Each half carries ten bits: D83D DE00 gives (3D << 10) + 200 + 10000 = 1F600, all in
            // hex.
            ch = ((ch - kHighStart) << 10) + (ch2 - kLowStart) + 0x10000;
            ++source;
        }
        else if (flags == strictConversion)
        {
            source = start;
            return sourceIllegal;
        }
        else
            ch = kReplacement;
    }
    else if (ch >= kLowStart && ch <= kLowEnd)
    {
        if (flags == strictConversion)
        {
            source = start;
            return sourceIllegal;
        }
        ch = kReplacement;
    }
    return conversionOK;
}

// One code point from UTF-8; the cursor moves past what was read.
ConversionResult readUtf8(const UTF8*& source, const UTF8* sourceEnd, UTF32& ch)
{
    const int extra = trailingBytes(*source);
    // extra + 1 bytes must remain: E2 82 at the end has extra 2 and 2 bytes left, so it is
    // exhausted. The test comes first because isLegalUtf8 reads the full length.
    if (extra >= sourceEnd - source)
        return sourceExhausted;
    // No flags reach this function, so bytes rejected here stop even a lenient conversion.
    if (!isLegalUtf8(source, extra + 1))
        return sourceIllegal;
    // The mask strips the length marker from the lead byte. For E2 82 AC extra is 2, the mask is
    // FF >> 4 = 0F, and the value grows from 2 to 82 to 20AC.
    ch = *source++ & (extra == 0 ? 0x7Fu : 0xFFu >> (extra + 2));
    for (int i = 0; i < extra; ++i)
        ch = (ch << 6) | (*source++ & 0x3F);
    return conversionOK;
}

// A code point checked for the target form: surrogates and values beyond U+10FFFF are illegal.
bool checkScalar(UTF32& ch, ConversionFlags flags)
{
    if (isSurrogate(ch) || ch > kMaxLegal)
    {
        if (flags == strictConversion)
            return false;
        ch = kReplacement;
    }
    return true;
}

int utf8Length(UTF32 ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// Fills the bytes from last to first, as the low six bits of ch belong in the last one. U+20AC in
// 3 bytes gives AC, then 82, then 2 | E0 = E2. There is no bounds check, so the caller compares
// the room with `bytes` beforehand, and `bytes` must be 1 to 4 to match firstMark.
void writeUtf8(UTF8*& target, UTF32 ch, int bytes)
{
    static const UTF8 firstMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    target += bytes;
    UTF8* p = target;
    for (int i = bytes; i > 1; --i)
    {
        *--p = static_cast<UTF8>((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    *--p = static_cast<UTF8>(ch | firstMark[bytes]);
}

// Stores nothing unless the whole character fits, so a pair is never split across two target
// buffers. False means the target is full.
template <typename Target> bool writeUtf16(Target*& target, Target* targetEnd, UTF32 ch)
{
    if (ch < 0x10000)
    {
        if (target >= targetEnd)
            return false;
        *target++ = static_cast<Target>(ch);
        return true;
    }
    if (targetEnd - target < 2)
        return false;
    ch -= 0x10000;
    *target++ = static_cast<Target>((ch >> 10) + kHighStart);
    *target++ = static_cast<Target>((ch & 0x3FF) + kLowStart);
    return true;
}
} // namespace

// Checks from the last byte back to the lead, each case falling into the next shorter one, so `a`
// holds the second byte when the lead is examined. Lengths outside 1 to 4 are refused. The caller
// must pass the length the lead byte calls for, because the two are not compared.
bool isLegalUtf8(const UTF8* source, int length)
{
    UTF8 a;
    const UTF8* p = source + length;
    switch (length)
    {
    default:
        return false;
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return false;
        switch (*source)
        {
        // Second bytes below A0 would spell a value that fits in two bytes: E0 9F BF is 7FF.
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        // Above 9F lie the surrogates: ED A0 80 would be D800.
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        // F4 90 80 80 would be 110000, just past the last code point.
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Catches a lone continuation byte, and C0 or C1, which could only encode values below 80.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}

bool isLegalUtf8Sequence(const UTF8* source, const UTF8* sourceEnd)
{
    const int length = trailingBytes(*source) + 1;
    if (length > sourceEnd - source)
        return false;
    return isLegalUtf8(source, length);
}

ConversionResult convertUtf8ToUtf16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        // readUtf8 has already moved the cursor when a value turns out illegal or does not fit, so
        // each later failure puts it back to the start of the sequence.
        const UTF8* start = source;
        UTF32 ch;
        if ((result = readUtf8(source, sourceEnd, ch)) != conversionOK)
            break;
        if (!checkScalar(ch, flags))
        {
            source = start;
            result = sourceIllegal;
            break;
        }
        if (!writeUtf16(target, targetEnd, ch))
        {
            source = start;
            result = targetExhausted;
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf16ToUtf8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* start = source;
        UTF32 ch;
        if ((result = readUtf16(source, sourceEnd, flags, ch)) != conversionOK)
            break;
        const int bytes = utf8Length(ch);
        if (targetEnd - target < bytes)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        writeUtf8(target, ch, bytes);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf8ToUtf32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF8* start = source;
        UTF32 ch;
        if ((result = readUtf8(source, sourceEnd, ch)) != conversionOK)
            break;
        if (target >= targetEnd)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        if (!checkScalar(ch, flags))
        {
            source = start;
            result = sourceIllegal;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf32ToUtf8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        // A copy, since checkScalar may overwrite it and the caller's source must stay as it was.
        // The cursor moves only after the write, so no failure has to rewind it.
        UTF32 ch = *source;
        if (!checkScalar(ch, flags))
        {
            result = sourceIllegal;
            break;
        }
        const int bytes = utf8Length(ch);
        if (targetEnd - target < bytes)
        {
            result = targetExhausted;
            break;
        }
        writeUtf8(target, ch, bytes);
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf16ToUtf32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* start = source;
        UTF32 ch;
        if ((result = readUtf16(source, sourceEnd, flags, ch)) != conversionOK)
            break;
        if (target >= targetEnd)
        {
            source = start;
            result = targetExhausted;
            break;
        }
        *target++ = ch;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUtf32ToUtf16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        UTF32 ch = *source;
        if (!checkScalar(ch, flags))
        {
            result = sourceIllegal;
            break;
        }
        if (!writeUtf16(target, targetEnd, ch))
        {
            result = targetExhausted;
            break;
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}
