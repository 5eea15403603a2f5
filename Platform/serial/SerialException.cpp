/*
 * Turns an operating system error number into a thrown exception and, on request, into the
 * system's text for it. throwSerialException picks the code and the exception stores it; the text
 * is looked up only when getErrorMessage is called.
 */
#include "SerialException.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstring>

namespace
{
// strerror_r in its GNU form; an unknown code gives "Unknown error N", which counts as no text.
std::string systemText(DWORD error, char* buf, size_t size)
{
    // The GNU form may return a static string and leave buf untouched, so the returned pointer is
    // the one to read.
    const char* text = strerror_r(static_cast<int>(error), buf, size);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0)
        return {};
    return text;
}
} // namespace

const char* CSerialException::what() const noexcept
{
    return "serial port error";
}

BOOL CSerialException::getErrorMessage(wchar_t* buffer, UINT size, UINT* helpContext) const
{
    if (!buffer || size == 0)
        return FALSE;
    if (helpContext)
        *helpContext = 0;
    char buf[256];
    std::wstring text = plat::utf8ToWide(systemText(m_dwError, buf, sizeof buf));
    if (text.empty())
    {
        buffer[0] = L'\0';
        return FALSE;
    }
    // One place is kept for the terminator: with size 5, at most 4 characters are copied.
    size_t n = std::min<size_t>(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return TRUE;
}

std::wstring CSerialException::getErrorMessage() const
{
    wchar_t buffer[4096];
    getErrorMessage(buffer, 4096);
    return buffer;
}

void throwSerialException(DWORD error)
{
    if (error == 0)
        error = static_cast<DWORD>(errno);
    throw CSerialException(error);
}
