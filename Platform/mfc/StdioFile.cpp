/*
 * Puts a C stream on the descriptor opened by the base class and sends reading, writing and
 * seeking through the stream's buffer. The stream and m_hFile are one resource: fclose closes the
 * descriptor too, so both members are reset together. ReadString and WriteString choose between
 * narrow text and UTF-16LE by typeBinary, and WriteString ends in Write, so write-through covers
 * it as well. Reading, writing and seeking need a successful Open first, since they use m_pStream
 * as it is.
 */
#include "Platform/mfc/StdioFile.h"

#include "Platform/CodePage.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <sys/stat.h>

CStdioFile::CStdioFile(LPCTSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CStdioFile::~CStdioFile()
{
    // The base destructor runs next. With m_hFile still set it would close the number a second
    // time, by then perhaps another file's.
    if (m_pStream)
    {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
}

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    // Abort rather than Close, so letting go of the old file cannot throw here.
    if (m_hFile != hFileNull)
        Abort();
    if (!openDescriptor(fileName, openFlags, error))
        return FALSE;
    const UINT access = openFlags & 3;
    // The mode must suit the descriptor's access. With fdopen, "w" does not truncate, so
    // modeNoTruncate keeps its effect.
    const char* mode = access == modeWrite ? "wb" : access == modeReadWrite ? "r+b" : "rb";
    m_pStream = ::fdopen(m_hFile, mode);
    if (!m_pStream && access == modeRead)
        m_pStream = ::fdopen(m_hFile, "r+b"); // a created file was opened read-write
    if (!m_pStream)
    {
        // Saved first, because the close inside Abort may overwrite errno. No stream exists yet,
        // so the base version closes the bare descriptor.
        const int err = errno;
        CFile::Abort();
        if (error)
            *error = CFileException(CFileException::causeFromErrno(err), err, m_strFileName);
        return FALSE;
    }
    return TRUE;
}

void CStdioFile::Close()
{
    if (m_pStream)
    {
        // fclose writes out what is still buffered, so a full disk may show up only here.
        const int rc = std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
        if (rc != 0)
            throwErrno(errno);
    }
    else
        CFile::Close();
}

void CStdioFile::Abort()
{
    if (m_pStream)
    {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
    else
        CFile::Abort();
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    const size_t n = std::fread(buffer, 1, count, m_pStream);
    // A short count alone means the end of the file; ferror tells a real failure apart. EIO stands
    // in for a zero errno, which causeFromErrno would turn into none.
    if (n < count && std::ferror(m_pStream))
        throwErrno(errno ? errno : EIO);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (count && std::fwrite(buffer, 1, count, m_pStream) != count)
        throwErrno(errno ? errno : EIO);
    // Write-through: every write reaches the system at once (the debug log relies on it).
    if ((m_nOpenFlags & osWriteThrough) && std::fflush(m_pStream) != 0)
        throwErrno(errno ? errno : EIO);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    const int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    // Also needed between reading and writing on a read-write stream, where C requires a
    // positioning call when switching direction.
    if (::fseeko(m_pStream, offset, whence) != 0)
        throwErrno(errno);
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const
{
    // Counts buffered bytes, so this is the caller's position; the descriptor's own may be ahead
    // after reading or behind after writing.
    const off_t pos = ::ftello(m_pStream);
    if (pos < 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::GetLength() const
{
    // The base class asks the system for the size, which does not include bytes still waiting in
    // the buffer.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::Flush()
{
    // Hands the buffer to the system but, unlike the base version, does not wait for the device.
    if (m_pStream && std::fflush(m_pStream) != 0)
        throwErrno(errno ? errno : EIO);
}

bool CStdioFile::readNarrowLine(std::string& line, size_t maxBytes)
{
    line.clear();
    int c = 0;
    // The limit is tested before a byte is taken, so a longer line continues with the next call. c
    // is an int so that byte 0xFF stays distinct from EOF.
    while (line.size() < maxBytes && (c = std::getc(m_pStream)) != EOF)
    {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (c == EOF && std::ferror(m_pStream))
        throwErrno(errno ? errno : EIO);
    // A last line without a line feed still counts; false means that nothing was read.
    return !line.empty();
}

bool CStdioFile::readUnitLine(std::u16string& line)
{
    line.clear();
    for (;;)
    {
        const int lo = std::getc(m_pStream);
        const int hi = lo == EOF ? EOF : std::getc(m_pStream);
        if (hi == EOF)
            break; // a lone last byte is no unit
        // The low byte comes first: 0x41 0x04 gives 0x0441. Comparing whole units keeps a 0x0A
        // byte inside another character, such as U+0A05, from ending the line.
        const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
        line += unit;
        if (unit == u'\n')
            break;
    }
    if (std::ferror(m_pStream))
        throwErrno(errno ? errno : EIO);
    return !line.empty();
}

BOOL CStdioFile::ReadString(CString& line)
{
    if (m_nOpenFlags & typeBinary)
    {
        std::u16string units;
        if (!readUnitLine(units))
        {
            line.Empty();
            return FALSE;
        }
        // Only the line feed is dropped here, so a carriage return before it stays in the text,
        // unlike in the narrow branch.
        if (units.back() == u'\n')
            units.pop_back();
        line = CString(plat::utf16ToWide(units));
        return TRUE;
    }
    std::string bytes;
    if (!readNarrowLine(bytes, static_cast<size_t>(-1)))
    {
        line.Empty();
        return FALSE;
    }
    if (bytes.back() == '\n')
        bytes.pop_back();
    // The line feed may have been the only byte, and back() needs a non-empty string. A blank line
    // "\r\n" gives empty text with TRUE, so callers must judge the end by the result, not by the
    // text.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    std::wstring wide;
    codepage::toWide(bytes, codepage::ansi, wide);
    line = CString(std::move(wide));
    return TRUE;
}

void CStdioFile::WriteString(LPCTSTR text)
{
    if (!text)
        return;
    if (m_nOpenFlags & typeBinary)
    {
        const std::string bytes = plat::wideToUtf16le(text);
        Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    std::string bytes;
    codepage::fromWide(text, codepage::ansi, '?', bytes);
    // Write is virtual, so a derived class's version receives the encoded bytes.
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
