#pragma once
// The base library's wide string: paths, names and user-visible text. The block is sized for
// the text exactly (no spare capacity); every change allocates a new block.

#include <cstdarg>

class zqString_C
{
public:
    zqString_C() = default;
    zqString_C(const wchar_t* text);
    // Narrow text is widened byte by byte (widenA), so at most 1023 bytes are taken.
    explicit zqString_C(const char* text);
    zqString_C(const zqString_C& other);
    ~zqString_C();

    zqString_C& operator=(const wchar_t* text);
    zqString_C& operator=(const zqString_C& other);

    void clear();
    // Never null: an empty string answers a shared empty text.
    const wchar_t* c_str() const;
    int length() const { return m_nLength; }

    void assignN(const wchar_t* text, int n);
    void append(const wchar_t* text);
    void append(const zqString_C& other);
    void appendChar(wchar_t ch);

    // The character at the index clamped into the text; 0 for an empty string.
    wchar_t charAt(int index) const;
    zqString_C mid(int start, int count = 0) const;
    int find(const wchar_t* text, int start = 0) const;
    void replace(const wchar_t* from, const wchar_t* to);

    // Maximal runs of characters outside `delimiters`, as a null-terminated array of new texts
    // that the caller frees with freeTokens. 0 (and *tokens untouched) for an empty string.
    int split(wchar_t*** tokens, const wchar_t* delimiters) const;
    static void freeTokens(wchar_t*** tokens);

    void trimLeft(wchar_t ch);
    void trimRight(wchar_t ch);
    void trim(wchar_t ch);
    void makeLower();
    void foldToLetters();

    void toHtml();
    void stripTags();
    void escapeForScript();

    int toInt() const;

    // printf-style, where %s takes a wide text; returns the new length.
    int format(const wchar_t* format, ...);
    int formatV(const wchar_t* format, va_list args);
    // A generous estimate of the characters the formatted text needs.
    static int formatLength(const wchar_t* format, ...);
    static int formatLengthV(const wchar_t* format, va_list args);

    // A new block for n characters and the terminator; the old text is kept when asked and
    // it fits, else the string becomes empty. False (old block kept) when memory runs out.
    bool reallocate(int n, bool keep);

    // Paths use '/'; the trailing separator may be either '/' or '\' on input.
    const wchar_t* appendFolder(const wchar_t* name);
    const wchar_t* appendFileName(const wchar_t* name, const wchar_t* extension = nullptr,
                                  bool check = false);
    void setTrailingBackslash(bool remove);
    bool isFolder() const;
    bool isFile() const;

private:
    void adopt(wchar_t* block, int length);
    wchar_t* allocBlock(int n) const;

    wchar_t* m_pBuffer = nullptr;
    int m_nLength = 0;
};

// A wide block for n characters and the terminator, its first character 0; null on failure.
wchar_t* allocWString(int n);
