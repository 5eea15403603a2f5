/*
 * Reads and writes lines of text that are either UTF-16LE or in a code page. Open passes its flags
 * through processFlags, which looks at the file's first bytes and settles m_bIsUnicodeText and
 * m_nFlags; ReadString goes by the former, WriteString by the modeWriteUnicode bit of the latter.
 * The static conversion helpers return 0 on failure, and WriteString calls two of them in turn,
 * first to measure and then to convert.
 */
#include "StdioFileEx.h"

#include "Platform/CodePage.h"

#include "Platform/Utf.h"

#include <cstring>
#include <cwchar>
#include <vector>

CStdioFileEx::CStdioFileEx(LPCTSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

BOOL CStdioFileEx::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    return CStdioFile::Open(fileName, processFlags(fileName, openFlags), error);
}

UINT CStdioFileEx::processFlags(LPCTSTR fileName, UINT openFlags)
{
    m_bIsUnicodeText = false;
    // Only a text open without modeCreate or modeWrite is examined. A marked file is switched to
    // binary, so that no line-end translation touches its two-byte units.
    if ((openFlags & typeText) && !(openFlags & (modeCreate | modeWrite)))
    {
        m_bIsUnicodeText = isFileUnicode(fileName);
        if (m_bIsUnicodeText)
            openFlags = (openFlags & ~static_cast<UINT>(typeText)) | typeBinary;
    }
    m_nFlags = openFlags;
    return openFlags;
}

bool CStdioFileEx::isFileUnicode(LPCTSTR fileName)
{
    if (!fileName)
        return false;
    FILE* f = std::fopen(plat::wideToUtf8(fileName).c_str(), "rb");
    if (!f)
        return false;
    unsigned char mark[2] = {0, 0};
    const size_t n = std::fread(mark, 1, 2, f);
    std::fclose(f);
    return n == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
}

ULONGLONG CStdioFileEx::getCharCount() const
{
    if (!m_pStream)
        return 0;
    const ULONGLONG length = GetLength();
    if (!m_bIsUnicodeText)
        return length;
    // Ten bytes are the mark and four units; an odd last byte is not counted.
    return length >= 2 ? (length - 2) / 2 : 0;
}

UINT CStdioFileEx::getUserAnsiCodePage()
{
    return codepage::ansi;
}

int CStdioFileEx::multiByteToWide(const char* text, wchar_t* buffer, int bufferChars, UINT codePage)
{
    if (!buffer || bufferChars <= 0)
        return 0;
    // Cleared before the conversion can fail, so the buffer is terminated even when 0 is returned
    // for it. Text that does not fit with its terminator is not converted in part.
    std::wmemset(buffer, 0, static_cast<size_t>(bufferChars));
    if (!text)
        return 0;
    std::wstring wide;
    if (!codepage::toWide(text, codePage, wide) || wide.size() + 1 > static_cast<size_t>(bufferChars))
        return 0;
    std::wmemcpy(buffer, wide.data(), wide.size());
    return static_cast<int>(wide.size());
}

int CStdioFileEx::getMultiByteLength(const wchar_t* text, UINT codePage)
{
    if (!text)
        return 0;
    std::string narrow;
    if (!codepage::fromWide(text, codePage, '#', narrow))
        return 0;
    return static_cast<int>(narrow.size()) + 1;
}

int CStdioFileEx::wideToMultiByte(const wchar_t* text, char* buffer, int bufferBytes, UINT codePage)
{
    if (!text || !buffer || bufferBytes <= 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(bufferBytes));
    std::string narrow;
    if (!codepage::fromWide(text, codePage, '#', narrow) ||
        narrow.size() + 1 > static_cast<size_t>(bufferBytes))
        return 0;
    std::memcpy(buffer, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}

BOOL CStdioFileEx::ReadString(CString& line)
{
    // Position 0 also comes back after a seek to the start, so the mark is skipped then too.
    if (m_bIsUnicodeText && GetPosition() == 0)
    {
        unsigned char mark[2];
        Read(mark, 2);
    }
    std::wstring text;
    if (m_bIsUnicodeText)
    {
        std::u16string units;
        if (!readUnitLine(units))
        {
            line.Empty();
            return FALSE;
        }
        // Relies on a successful readUnitLine giving at least one unit. A CR before the line feed
        // stays for the trimming below.
        if (units.back() == u'\n')
            units.pop_back();
        text = plat::utf16ToWide(units);
    }
    else
    {
        std::string bytes;
        if (!readNarrowLine(bytes, kNarrowLineBytes))
            return FALSE;
        // The line is converted up to its first zero byte, as a C string would be.
        bytes.resize(std::strlen(bytes.c_str()));
        // Room for one wide character per byte plus the terminator. A failed conversion leaves the
        // buffer zeroed, so the line comes back empty with TRUE.
        std::vector<wchar_t> wide(kNarrowLineBytes + 1);
        multiByteToWide(bytes.c_str(), wide.data(), static_cast<int>(wide.size()), m_nCodePage);
        text = wide.data();
    }
    const size_t n = text.size();
    if (n >= 2 && text[n - 2] == L'\r' && text[n - 1] == L'\n')
        text.resize(n - 2);
    else if (n >= 1 && (text[n - 1] == L'\r' || text[n - 1] == L'\n'))
        text.resize(n - 1);
    line = CString(std::move(text));
    return TRUE;
}

void CStdioFileEx::WriteString(LPCTSTR text)
{
    if (!text)
        return;
    if (m_nFlags & modeWriteUnicode)
    {
        if (GetPosition() == 0)
        {
            static const unsigned char mark[2] = {0xFF, 0xFE};
            Write(mark, 2);
        }
        const std::string bytes = plat::wideToUtf16le(text);
        Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    // An unconvertible text measures 0 and an empty one 1, just the terminator, so neither goes
    // any further.
    const int size = getMultiByteLength(text, m_nCodePage);
    if (size <= 1)
        return;
    std::vector<char> narrow(static_cast<size_t>(size));
    const int n = wideToMultiByte(text, narrow.data(), size, m_nCodePage);
    if (n > 0)
        Write(narrow.data(), static_cast<UINT>(n));
}
