/*
 * Reads and writes text files in UTF-16LE or UTF-8 through a C stream opened in binary mode. open
 * settles m_nEncoding, from the file's first bytes when reading and from the caller when writing,
 * and leaves the stream behind any mark. The reading and writing methods test the direction first,
 * except putUnits, which leaves that to its callers. readChar joins surrogate pairs for readLine,
 * while readBytes and readUnits deliver the content unjoined. On output, write goes through
 * writeChar and its encoding, whereas writeUnits, writeLine and printLine end in putUnits.
 */
#include "zqUniFile.h"

#include "ConvertUTF.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
FILE* openPath(const wchar_t* path, const char* mode)
{
    if (!path || !*path)
        return nullptr;
    return std::fopen(plat::wideToUtf8(path).c_str(), mode);
}

// The UTF-16LE bytes of one character (a pair for characters above U+FFFF).
size_t unitBytes(wchar_t ch, unsigned char* out)
{
    uint32_t c = static_cast<uint32_t>(ch);
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x10000)
    {
        out[0] = static_cast<unsigned char>(c & 0xFF);
        out[1] = static_cast<unsigned char>(c >> 8);
        return 2;
    }
    // `out` needs four bytes: U+1F600 gives the units D83D DE00, stored as 3D D8 00 DE.
    c -= 0x10000;
    const uint32_t high = 0xD800 + (c >> 10), low = 0xDC00 + (c & 0x3FF);
    out[0] = static_cast<unsigned char>(high & 0xFF);
    out[1] = static_cast<unsigned char>(high >> 8);
    out[2] = static_cast<unsigned char>(low & 0xFF);
    out[3] = static_cast<unsigned char>(low >> 8);
    return 4;
}
} // namespace

zqUniFile_C::~zqUniFile_C()
{
    close();
}

bool zqUniFile_C::open(const wchar_t* path, int mode, int encoding)
{
    // An open file has to be closed first, and writing needs a definite encoding because there is
    // no mark to detect.
    if (m_bOpen || (mode == modeWrite && encoding == encDetect))
        return false;
    m_nMode = mode;
    m_nEncoding = encoding;
    return mode == modeRead ? openRead(path) : openWrite(path);
}

void zqUniFile_C::close()
{
    if (m_pStream)
    {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    m_bOpen = false;
}

bool zqUniFile_C::openRead(const wchar_t* path)
{
    m_pStream = openPath(path, "rb");
    if (!m_pStream)
        return false;
    std::fseek(m_pStream, 0, SEEK_END);
    const long size = std::ftell(m_pStream);
    m_nSize = size < 0 ? 0 : size > INT_MAX ? INT_MAX : static_cast<int>(size);
    std::rewind(m_pStream);

    const int asked = m_nEncoding;
    unsigned char mark[3] = {0, 0, 0};
    // Two bytes first: behind a UTF-16LE mark the third byte already belongs to the text.
    const size_t n = std::fread(mark, 1, 2, m_pStream);
    bool accepted;
    if (n == 2 && mark[0] == 0xFF && mark[1] == 0xFE)
    {
        accepted = asked == encDetect || asked == encUtf16le;
        m_nEncoding = encUtf16le;
    }
    else if (n == 2 && mark[0] == 0xEF && mark[1] == 0xBB)
    {
        // EF BB without BF is no mark, so these bytes are given back as text.
        if (std::fread(mark + 2, 1, 1, m_pStream) != 1 || mark[2] != 0xBF)
            std::rewind(m_pStream);
        accepted = asked == encDetect || asked == encUtf8Bom;
        m_nEncoding = encUtf8Bom;
    }
    else
    {
        // No mark means UTF-8 text from the first byte; a caller who asked for UTF-16LE is
        // refused.
        std::rewind(m_pStream);
        accepted = asked == encDetect || asked == encUtf8Bom;
        m_nEncoding = encUtf8Bom;
    }
    // The stream is already open at this point, so a mismatch has to close it before failing.
    if (!accepted)
    {
        close();
        return false;
    }
    m_bOpen = true;
    return true;
}

bool zqUniFile_C::openWrite(const wchar_t* path)
{
    m_pStream = openPath(path, "wb");
    if (!m_pStream)
        return false;
    if (m_nEncoding == encUtf16le)
        std::fwrite("\xFF\xFE", 1, 2, m_pStream);
    else if (m_nEncoding == encUtf8Bom)
        std::fwrite("\xEF\xBB\xBF", 1, 3, m_pStream);
    m_bOpen = true;
    return true;
}

// 0 also stands for the end of the file and for an encoding other than UTF-16LE; 0xFFFF means the
// file is not being read. A lone surrogate comes back as U+FFFD.
wchar_t zqUniFile_C::readChar()
{
    if (!readingUnits())
        return 0xFFFF;
    if (m_nEncoding != encUtf16le)
        return 0;
    unsigned char b[2];
    if (std::fread(b, 1, 2, m_pStream) != 2)
        return 0;
    const wchar_t unit = static_cast<wchar_t>(b[0] | (b[1] << 8));
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return 0xFFFD;
    if (unit < 0xD800 || unit > 0xDBFF)
        return unit;
    // Wide characters are whole code points: join the pair, and never swallow what follows
    // a lone high surrogate.
    if (std::fread(b, 1, 2, m_pStream) != 2)
        return 0xFFFD;
    const wchar_t low = static_cast<wchar_t>(b[0] | (b[1] << 8));
    if (low < 0xDC00 || low > 0xDFFF)
    {
        std::fseek(m_pStream, -2, SEEK_CUR);
        return 0xFFFD;
    }
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

// The line stays valid until the next readLine on the same thread, even through another object, as
// all share that thread's buffer. A carriage return before the line feed is kept, and a line
// beyond kLineChars - 1 characters comes in pieces. The end of the file gives 0, as an empty line
// does.
int zqUniFile_C::readLine(const wchar_t** line)
{
    // One buffer per thread: several threads read files at once.
    thread_local wchar_t buffer[kLineChars];
    if (!readingUnits())
    {
        if (line)
            *line = nullptr;
        return -1;
    }
    int n = 0;
    while (n < kLineChars - 1)
    {
        const wchar_t ch = readChar();
        if (ch == L'\n' || ch == 0)
            break;
        buffer[n++] = ch;
    }
    buffer[n] = 0;
    if (line)
        *line = buffer;
    return n;
}

int zqUniFile_C::readBytes(void* buffer, int count)
{
    if (!readingUnits())
        return -1;
    if (!buffer || count <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), m_pStream));
}

// Surrogate halves stay separate units here, and an odd last byte is dropped.
int zqUniFile_C::readUnits(char16_t* buffer, int count)
{
    if (!readingUnits())
        return -1;
    if (!buffer || count <= 0)
        return 0;
    int n = 0;
    unsigned char b[2];
    while (n < count && std::fread(b, 1, 2, m_pStream) == 2)
        buffer[n++] = static_cast<char16_t>(b[0] | (b[1] << 8));
    return n;
}

int zqUniFile_C::write(const wchar_t* text, int count)
{
    if (!writing())
        return -1;
    if (!text || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        writeChar(text[i]);
    return count;
}

bool zqUniFile_C::writeChar(wchar_t ch)
{
    if (!writing())
        return false;
    if (m_nEncoding == encUtf16le)
    {
        // Only the UTF-16LE path expands a line feed to CR LF; UTF-8 writes it alone.
        if (ch == L'\n')
            return std::fwrite("\r\0\n\0", 1, 4, m_pStream) == 4;
        unsigned char b[4];
        const size_t n = unitBytes(ch, b);
        return std::fwrite(b, 1, n, m_pStream) == n;
    }
    // UTF-8 keeps every code point; a surrogate code point on its own does not convert.
    thread_local UTF8 bytes[6];
    std::memset(bytes, 0, sizeof bytes);
    const UTF32 source = static_cast<UTF32>(ch);
    const UTF32* from = &source;
    UTF8* to = bytes;
    if (convertUtf32ToUtf8(&from, &source + 1, &to, bytes + sizeof bytes, strictConversion) != conversionOK)
        return false;
    const size_t n = static_cast<size_t>(to - bytes);
    return std::fwrite(bytes, 1, n, m_pStream) == n;
}

// Line feeds pass unchanged, unlike in writeChar, and the result counts wide characters, not
// bytes.
int zqUniFile_C::putUnits(const wchar_t* text, size_t count)
{
    const std::string bytes = plat::wideToUtf16le(std::wstring_view(text, count));
    std::fwrite(bytes.data(), 1, bytes.size(), m_pStream);
    return static_cast<int>(count);
}

int zqUniFile_C::writeUnits(const wchar_t* text, int count)
{
    if (!writing())
        return -1;
    if (!text)
        return 0;
    const size_t n = count > 0 ? static_cast<size_t>(count) : std::wcslen(text);
    return putUnits(text, n);
}

// The result counts tabs, text and line feed: indent 2 with abc gives 6. A null text still writes
// the line feed.
int zqUniFile_C::writeLine(bool withIndent, const wchar_t* text, int count)
{
    if (!writing())
        return -1;
    int written = 0;
    if (withIndent)
        written += putUnits(std::wstring(static_cast<size_t>(m_nIndent), L'\t').c_str(),
                            static_cast<size_t>(m_nIndent));
    if (text)
        written += putUnits(text, count > 0 ? static_cast<size_t>(count) : std::wcslen(text));
    written += putUnits(L"\n", 1);
    return written;
}

int zqUniFile_C::printLine(bool withIndent, const wchar_t* format, ...)
{
    if (!writing() || !format)
        return -1;
    va_list args;
    va_start(args, format);
    const std::wstring text = plat::formatWideV(format, args);
    va_end(args);
    // Passing the size keeps zero characters inside the text; size 0 falls back to wcslen, which
    // gives 0 as well.
    return writeLine(withIndent, text.c_str(), static_cast<int>(text.size()));
}
