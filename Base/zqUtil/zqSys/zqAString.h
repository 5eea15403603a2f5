#pragma once
// The base library's narrow string: device command sentences and narrow file data, in bytes.
// Like the wide string it keeps no spare capacity; a failed allocation leaves the old text.

#include <cstdarg>

class zqAString_C
{
public:
    zqAString_C() = default;
    zqAString_C(const char* text);
    // raw: exactly count bytes from source + start, zero bytes included; otherwise the text
    // from start, cut at count bytes or at its end.
    zqAString_C(const char* source, int start, int count, bool raw);
    // Accents removed, then the low byte of each character (narrowW): at most 1023 taken.
    explicit zqAString_C(const wchar_t* text);
    zqAString_C(const zqAString_C& other);
    ~zqAString_C();

    zqAString_C& operator=(const char* text);
    zqAString_C& operator=(const zqAString_C& other);

    void clear();
    const char* c_str() const;
    int length() const { return m_nLength; }

    void append(const char* text);
    void append(const zqAString_C& other);
    void appendChar(char ch);
    zqAString_C operator+(const char* text) const;
    zqAString_C operator+(const zqAString_C& other) const;

    char charAt(int index) const;
    zqAString_C mid(int start, int count = 0) const;
    int findChar(char ch, int start = 0) const;
    int find(const char* text, int start = 0) const;
    int findString(const zqAString_C& text, int start = 0) const;

    // Blanks, control bytes and every byte from 0x80 up (signed value at most 32).
    void trimLeft();
    void trimRight();
    void trim();
    void makeLower();
    // Only A-Z and a-z, and blanks and tabs unless dropBlanks.
    void keepLetters(bool dropBlanks);

    // The device replies' splitter: a run of separators ends a token once, and the next token
    // starts with the rest of the run; a trailing separator gives an empty last token.
    int splitAt(char*** tokens, char separator) const;
    int split(char*** tokens, const char* delimiters) const;
    static void freeTokens(char*** tokens);

    bool isInteger() const;
    int toInt() const;
    bool greaterThan(const zqAString_C& other) const;

    int format(const char* format, ...);
    int formatV(const char* format, va_list args);
    static int formatLength(const char* format, ...);
    static int formatLengthV(const char* format, va_list args);

    bool reallocate(int n, bool keep);

private:
    void assignN(const char* text, int n);
    void adopt(char* block, int length);

    char* m_pBuffer = nullptr;
    int m_nLength = 0;
};

// A narrow block of n + 1 bytes, all zero; null on failure.
char* allocAString(int n);
