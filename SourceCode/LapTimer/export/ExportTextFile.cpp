/*
 * Formats numbers independently of the locale and collects an export's text in memory, passing it
 * in large pieces to a temporary file that replaces the target at the end. create() comes first,
 * then the put calls, then commit(). The first failure is kept and turns later flushes into mere
 * clearing of the buffer, so writers may put everything and ask only commit() for the outcome. The
 * append functions and the put methods share the same digit code, so both give the same text.
 */
#include "ExportTextFile.h"

#include "WriteFailure.h"

#include "LangString.h"

#include "Platform/CodePage.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Writes at buf + n and moves n past the last digit; the caller provides the room.
void appendIntTo(char* buf, size_t& n, int64_t value, int width)
{
    char digits[24];
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude an int64_t cannot
    // hold.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    auto res = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int len = static_cast<int>(res.ptr - digits) + (negative ? 1 : 0);
    if (negative)
        buf[n++] = '-';
    // The zeros go between sign and digits: -5 with width 4 has len 2 and becomes "-005".
    for (int i = len; i < width; ++i)
        buf[n++] = '0';
    std::memcpy(buf + n, digits, static_cast<size_t>(res.ptr - digits));
    n += static_cast<size_t>(res.ptr - digits);
}

// Fixed notation by integer arithmetic where that is exact: the scaled value's rounding is
// decided unless its fraction lies within the product's rounding error of one half, and those
// few values (and very large ones) go through std::to_chars. The digits are the ones printf
// gives.
size_t formatFixedFast(char* buf, double value, int decimals)
{
    static const double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    static const uint64_t kScaleInt[] = {1ull,      10ull,      100ull,      1000ull,      10000ull,      100000ull,
                                         1000000ull, 10000000ull, 100000000ull, 1000000000ull, 10000000000ull};
    // A return of 0 means "not handled here" and sends the caller to std::to_chars; it cannot be
    // mistaken for a length, since a written number has at least one digit.
    if (decimals < 0 || decimals > 10 || !std::isfinite(value))
        return 0;
    const double a = std::fabs(value) * kScale[decimals];
    if (!(a < 1e15))
        return 0;
    // a is below 2^53 and not negative: the cast is floor, and no library call per number.
    const double whole = static_cast<double>(static_cast<uint64_t>(a));
    const double frac = a - whole;
    // 2.5 with no decimals has a fraction of exactly one half and is left to std::to_chars,
    // because the product alone cannot prove on which side of the half the true value lies.
    if (std::fabs(frac - 0.5) <= a * 1e-15 + 1e-9)
        return 0;
    // 1.26 with one decimal scales to 12.6, is rounded to 13 and is then split into 1 and 3,
    // giving "1.3". Rounding before the split lets a carry reach the integer part, as when 9.96
    // becomes "10.0".
    const uint64_t n = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
    size_t len = 0;
    // The sign bit is tested instead of value < 0, so negative zero and small negatives rounded to
    // zero keep their minus, as with printf.
    if (std::signbit(value))
        buf[len++] = '-';
    const uint64_t intPart = n / kScaleInt[decimals];
    uint64_t fracPart = n % kScaleInt[decimals];
    auto res = std::to_chars(buf + len, buf + len + 24, intPart);
    len = static_cast<size_t>(res.ptr - buf);
    if (decimals > 0)
    {
        buf[len++] = '.';
        // Filling from the right keeps leading zeros: a fraction part of 5 with two decimals
        // becomes "05".
        for (int i = decimals - 1; i >= 0; --i)
        {
            buf[len + static_cast<size_t>(i)] = static_cast<char>('0' + fracPart % 10);
            fracPart /= 10;
        }
        len += static_cast<size_t>(decimals);
    }
    return len;
}

size_t formatFixed(char* buf, size_t size, double value, int decimals)
{
    // The fast path does not check the buffer's end, so it runs only where its longest result
    // surely fits. Values it declines, among them NaN and infinity, take the checked call below.
    if (size >= 64)
    {
        if (const size_t n = formatFixedFast(buf, value, decimals))
            return n;
    }
    auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
    {
        // Beyond any coordinate or speed a session holds; written the short way instead.
        res = std::to_chars(buf, buf + size, value);
    }
    return static_cast<size_t>(res.ptr - buf);
}
} // namespace

void appendInt(std::string& out, int64_t value, int width)
{
    char buf[64];
    size_t n = 0;
    // The cap on the width keeps padding, sign and digits inside the 64 bytes.
    appendIntTo(buf, n, value, width < 40 ? width : 40);
    out.append(buf, n);
}

void appendFixed(std::string& out, double value, int decimals)
{
    char buf[400];
    out.append(buf, formatFixed(buf, sizeof buf, value, decimals));
}

void appendFixedW(CString& out, double value, int decimals)
{
    std::string s;
    appendFixed(s, value, decimals);
    // The formatted text is plain ASCII, so widening it character by character needs no code page.
    for (char c : s)
        out += static_cast<wchar_t>(c);
}

void appendIntW(CString& out, int64_t value, int width)
{
    std::string s;
    appendInt(s, value, width);
    for (char c : s)
        out += static_cast<wchar_t>(c);
}

CExportTextFile::~CExportTextFile()
{
    discard();
}

bool CExportTextFile::create(const CString& path)
{
    // Dropping any file still in progress and resetting the error state lets one object write
    // several files in turn.
    discard();
    m_bFailed = false;
    m_nErrno = 0;
    m_strError.Empty();
    m_buf.clear();
    // The extra room takes the text that carries the buffer past the flush limit, usually without
    // a reallocation.
    m_buf.reserve(kFlushAt + 4096);
    m_nCodePage = codepage::ansiOfLanguage(getLangStringLanguage());
    m_targetPath = plat::wideToUtf8(path.str());
    if (m_targetPath.empty())
    {
        m_bFailed = true;
        m_nErrno = EINVAL;
        m_strError = L"no file name";
        return false;
    }
    if (!m_file.create(m_targetPath))
    {
        fail(m_file.error());
        return false;
    }
    m_bOpen = true;
    return true;
}

void CExportTextFile::putInt(int64_t value, int width)
{
    char buf[64];
    size_t n = 0;
    appendIntTo(buf, n, value, width < 40 ? width : 40);
    put(std::string_view(buf, n));
}

void CExportTextFile::putFixed(double value, int decimals)
{
    char buf[400];
    put(std::string_view(buf, formatFixed(buf, sizeof buf, value, decimals)));
}

void CExportTextFile::putAnsi(const CString& text)
{
    std::string narrow;
    codepage::fromWide(text.str(), m_nCodePage, '#', narrow);
    put(narrow);
}

void CExportTextFile::flush()
{
    if (m_bOpen && !m_bFailed && !m_file.write(m_buf))
        fail(m_file.error());
    // The buffer is emptied after a failure too, so the rest of a long export does not pile up in
    // memory.
    m_buf.clear();
}

bool CExportTextFile::commit()
{
    // A failed create() keeps its own error here. Without one, create() was not called or the file
    // is already finished, so a second commit() also returns false.
    if (!m_bOpen)
    {
        if (!m_bFailed)
        {
            m_nErrno = EINVAL;
            m_strError = L"the file was not created";
        }
        return false;
    }
    // The rest of the buffer must reach the temporary file before it is renamed, and a failure in
    // this flush prevents the rename.
    flush();
    m_bOpen = false;
    if (!m_bFailed && !m_file.commit())
        fail(m_file.error());
    if (m_bFailed)
    {
        discard();
        return false;
    }
    return true;
}

void CExportTextFile::fail(int err)
{
    // Only the first failure is recorded, since later ones may merely follow from it. An err of 0
    // is stored as EIO, so errorNumber() is not 0 after a failure.
    if (m_bFailed)
        return;
    m_bFailed = true;
    m_nErrno = err ? err : EIO;
    m_strError = fileWriteFailureText(CString(plat::utf8ToWide(m_targetPath)), err);
}

// The error fields stay untouched, so error() still answers after commit() has called this.
void CExportTextFile::discard()
{
    m_file.discard();
    m_bOpen = false;
    m_buf.clear();
}
