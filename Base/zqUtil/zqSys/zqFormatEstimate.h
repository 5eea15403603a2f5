#pragma once
// The estimate of how long a printf-style text will be, shared by the wide and narrow strings.
// The figures are deliberately generous guesses (128 for any floating-point conversion, 32 for
// any integer); the strings measure exactly before printing, so the estimate never sizes a
// buffer that is then written.
//
// Every argument the conversion takes is consumed with its real type, even where the estimate
// adds nothing for it, so the conversions after it read the right arguments.

#include <cstdarg>
#include <cstring>
#include <cwchar>

namespace zqdetail
{
inline int textLength(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

inline int textLength(const wchar_t* s)
{
    return s ? static_cast<int>(std::wcslen(s)) : 0;
}

template <typename Ch> int estimateFormatLength(const Ch* format, va_list args)
{
    if (!format)
        return 0;
    constexpr bool wide = sizeof(Ch) == sizeof(wchar_t);
    long long total = 0;
    const Ch* p = format;
    while (*p)
    {
        if (*p != '%')
        {
            ++total;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%')
        {
            ++total;
            ++p;
            continue;
        }
        int width = 0;
        int precision = 0;
        bool hasPrecision = false;
        for (;; ++p)
        {
            if (*p == '#')
                total += 2;
            else if (*p != '-' && *p != '+' && *p != '0' && *p != ' ')
                break;
        }
        if (*p == '*')
        {
            width = va_arg(args, int);
            ++p;
        }
        else
        {
            for (; *p >= '0' && *p <= '9'; ++p)
                width = width * 10 + (*p - '0');
        }
        if (*p == '.')
        {
            ++p;
            hasPrecision = true;
            if (*p == '*')
            {
                precision = va_arg(args, int);
                ++p;
            }
            else
            {
                for (; *p >= '0' && *p <= '9'; ++p)
                    precision = precision * 10 + (*p - '0');
            }
        }
        Ch size = 0;
        if (*p == 'h' || *p == 'l' || *p == 'L')
            size = *p++;
        if (!*p)
            break;
        const long long sum = static_cast<long long>(width) + precision;
        switch (*p)
        {
        case 'c':
            total += 2;
            if (wide && size != 'h')
                (void)va_arg(args, wint_t);
            else
                (void)va_arg(args, int);
            break;
        case 'C':
            (void)va_arg(args, int);
            break;
        case 's':
        case 'S': {
            int len = 0;
            // In a wide format %s is wide and %hs / %S narrow; in a narrow one %ls / %S are wide.
            const bool wideArg = wide ? (*p == 's' && size != 'h') : (*p == 'S' || size == 'l');
            if (wideArg)
                len = textLength(va_arg(args, const wchar_t*));
            else
                len = textLength(va_arg(args, const char*));
            if (*p == 'S')
                break;
            if (len < 1)
                len = 1;
            if (width > len)
                len = width;
            if (hasPrecision && precision < len)
                len = precision;
            total += len;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'G':
            total += sum > 128 ? sum : 128;
            if (size == 'L')
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            break;
        case 'E':
        case 'a':
        case 'A':
            if (size == 'L')
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
        case 'l':
            total += sum > 32 ? sum : 32;
            if (*p == 'p')
                (void)va_arg(args, void*);
            else if (size == 'l' || *p == 'l')
                (void)va_arg(args, long long);
            else
                (void)va_arg(args, int);
            break;
        case 'n':
            (void)va_arg(args, void*);
            break;
        case 'I':
            // The platform's explicit widths, "%I64d" and "%I32d": the letter adds nothing and
            // the digits and the conversion count as text, but the argument is still taken.
            if (p[1] == '6' && p[2] == '4')
                (void)va_arg(args, long long);
            else if (p[1] == '3' && p[2] == '2')
                (void)va_arg(args, int);
            break;
        default:
            break;
        }
        ++p;
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}
} // namespace zqdetail
