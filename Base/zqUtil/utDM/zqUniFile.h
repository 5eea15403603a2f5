#pragma once
// The base library's Unicode file on C streams: opened for reading it detects the
// byte-order mark; opened for writing it puts the mark of the chosen encoding first, then
// writes UTF-16LE units or UTF-8.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

class zqUniFile_C
{
public:
    enum Mode_E
    {
        modeRead = 1,
        modeWrite = 2,
    };
    enum Encoding_E
    {
        encDetect = 0,  // reading only: from the byte-order mark
        encUtf8 = 1,    // writing only: UTF-8 without a mark
        encUtf8Bom = 2, // UTF-8; the mark EF BB BF is optional on reading
        encUtf16le = 3, // UTF-16LE with the mark FF FE
    };
    static constexpr int kLineChars = 8192;

    zqUniFile_C() = default;
    ~zqUniFile_C();
    zqUniFile_C(const zqUniFile_C&) = delete;
    zqUniFile_C& operator=(const zqUniFile_C&) = delete;

    bool open(const wchar_t* path, int mode, int encoding);
    void close();

    // The next line (without its line feed) in a per-thread buffer valid until the next call
    // on this thread; the character count, or -1 and a null line when not open for reading.
    // A line longer than the buffer comes in several calls.
    int readLine(const wchar_t** line);
    // The next character of a UTF-16LE file (a surrogate pair as one); 0 at the end and on
    // UTF-8 files; 0xFFFF when not open for reading.
    wchar_t readChar();
    int readBytes(void* buffer, int count);
    int readUnits(char16_t* buffer, int count);

    // Writes `count` characters; a line feed becomes CR LF in UTF-16LE files.
    int write(const wchar_t* text, int count);
    bool writeChar(wchar_t ch);
    // Raw UTF-16LE units; count 0 means the whole zero-terminated text.
    int writeUnits(const wchar_t* text, int count);
    int writeLine(bool withIndent, const wchar_t* text, int count);
    int printLine(bool withIndent, const wchar_t* format, ...);

    bool isOpen() const { return m_bOpen; }
    int getMode() const { return m_nMode; }
    int getEncoding() const { return m_nEncoding; }
    int getSize() const { return m_nSize; }
    int getIndent() const { return m_nIndent; }

private:
    bool openRead(const wchar_t* path);
    bool openWrite(const wchar_t* path);
    bool readingUnits() const { return m_bOpen && m_nMode == modeRead; }
    bool writing() const { return m_bOpen && m_nMode != modeRead; }
    int putUnits(const wchar_t* text, size_t count);

    bool m_bOpen = false;
    int m_nMode = 0;
    int m_nEncoding = 0;
    int m_nIndent = 0;
    int m_nSize = 0;
    FILE* m_pStream = nullptr;
};
