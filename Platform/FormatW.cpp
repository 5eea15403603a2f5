#include "Platform/FormatW.h"

#include <cwchar>
#include <vector>

namespace plat
{
std::wstring translateWideFormat(const wchar_t* format)
{
    std::wstring out;
    if (!format)
        return out;
    for (const wchar_t* p = format; *p; ++p)
    {
        out += *p;
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
        {
            out += L'%';
            continue;
        }
        // flags, width, precision
        while (*p && std::wcschr(L"-+ #0123456789.*", *p))
            out += *p++;
        bool narrow = false;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4')
        {
            out += L"ll";
            p += 3;
        }
        else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2')
        {
            p += 3;
        }
        else if (*p == L'h' && (p[1] == L's' || p[1] == L'S' || p[1] == L'c' || p[1] == L'C'))
        {
            narrow = true;
            ++p;
        }
        else if ((*p == L'l' && (p[1] == L's' || p[1] == L'c')) || *p == L'w')
        {
            ++p;
        }
        else
        {
            while (*p && std::wcschr(L"hlLqjzt", *p))
                out += *p++;
        }
        if (!*p)
            break;
        wchar_t conv = *p;
        if (conv == L's' || conv == L'c')
        {
            if (!narrow)
                out += L'l';
            out += conv;
        }
        else if (conv == L'S' || conv == L'C')
        {
            // Upper case is the opposite width of the format, i.e. narrow here.
            out += static_cast<wchar_t>(conv == L'S' ? L's' : L'c');
        }
        else
        {
            out += conv;
        }
    }
    return out;
}

std::wstring formatWideV(const wchar_t* format, va_list args)
{
    const std::wstring fmt = translateWideFormat(format);
    std::vector<wchar_t> buf(256);
    for (;;)
    {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size())
            return std::wstring(buf.data(), static_cast<size_t>(n));
        // vswprintf gives no length on overflow; an encoding error also lands here, so bound it.
        if (buf.size() >= (1u << 26))
            return std::wstring();
        buf.resize(buf.size() * 4);
    }
}

std::wstring formatWide(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = formatWideV(format, args);
    va_end(args);
    return s;
}
}
