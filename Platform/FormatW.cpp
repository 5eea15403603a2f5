/*
 * Prints wide text through vswprintf after rewriting the format into the C library's spelling.
 * formatUnchecked and formatWideV hand the whole format to printV in one go. formatPiecewise
 * instead cuts the format up with parseCSpec, compares each conversion with its arguments and
 * sends those that fit to printOne, one at a time. Both ways end in printV, which returns an empty
 * string when it cannot print.
 */
#include "Platform/FormatW.h"

#include <cwchar>
#include <vector>

namespace plat
{
namespace
{
// Prints a format already in the C library's spelling.
std::wstring printV(const wchar_t* cformat, va_list args)
{
    // The size grows from 256 characters by a factor of 4, so the tenth and last try has 2^26.
    std::vector<wchar_t> buf(256);
    for (;;)
    {
        va_list copy;
        // vswprintf uses up the list it is given, so each try needs a copy of its own.
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), cformat, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size())
            return std::wstring(buf.data(), static_cast<size_t>(n));
        // vswprintf gives no length on overflow; an encoding error also lands here, so bound it.
        if (buf.size() >= (1u << 26))
            return std::wstring();
        buf.resize(buf.size() * 4);
    }
}

std::wstring print(const wchar_t* cformat, ...)
{
    va_list args;
    va_start(args, cformat);
    std::wstring s = printV(cformat, args);
    va_end(args);
    return s;
}

// One conversion whose arguments have been checked: `args` starts at its first '*' value.
std::wstring printOne(const std::wstring& spec, const fmt::CSpec& s, const fmt::AnyArg* args)
{
    // The type of value decides what goes through the variadic call, so the cases below cast to
    // what the conversion reads.
    auto withStars = [&](auto value) {
        switch (s.stars)
        {
        case 0:
            return print(spec.c_str(), value);
        case 1:
            return print(spec.c_str(), static_cast<int>(args[0].integer), value);
        default:
            return print(spec.c_str(), static_cast<int>(args[0].integer), static_cast<int>(args[1].integer),
                         value);
        }
    };
    const fmt::AnyArg& a = args[s.stars];
    switch (s.takes)
    {
    case fmt::Arg::Int32:
        return withStars(static_cast<int>(a.integer));
    case fmt::Arg::Int64:
        return withStars(a.integer);
    case fmt::Arg::Double:
        return withStars(a.real);
    case fmt::Arg::LongDouble:
        return withStars(a.longReal);
    case fmt::Arg::WideText:
        return withStars(static_cast<const wchar_t*>(a.pointer));
    case fmt::Arg::NarrowText:
        return withStars(static_cast<const char*>(a.pointer));
    case fmt::Arg::Pointer:
    case fmt::Arg::Unsupported:
        break;
    }
    return withStars(a.pointer);
}
}

namespace fmt
{
// These are not constexpr: a call from FormatString's consteval constructor makes the constant
// evaluation fail, so a bad literal format does not compile. The bodies have nothing to do.
void formatArgumentDoesNotMatchItsConversion(size_t) {}
void formatNeedsMoreArguments() {}
void formatHasUnusedArguments(size_t) {}
void formatConversionIsNotSupported(size_t) {}

std::wstring formatUnchecked(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = formatWideV(format, args);
    va_end(args);
    return s;
}

std::wstring formatPiecewise(const wchar_t* format, const AnyArg* args, size_t count)
{
    const std::wstring f = translateWideFormat(format);
    std::wstring out;
    size_t next = 0;
    for (size_t pos = 0; pos < f.size();)
    {
        const CSpec s = parseCSpec(f, pos);
        const std::wstring piece = f.substr(pos, s.end - pos);
        if (s.kind == CSpec::Percent)
            out += L'%';
        else if (s.kind != CSpec::Conversion)
            out += piece;
        else
        {
            // For "%*.*f" stars is 2 and used is 3: width, precision, then the value, whose kind
            // is at next + 2.
            const size_t used = static_cast<size_t>(s.stars) + 1;
            bool fits = next + used <= count && argFits(s.takes, args[next + used - 1].kind);
            for (size_t i = 0; fits && i + 1 < used; ++i)
                fits = args[next + i].kind == Arg::Int32;
            out += fits ? printOne(piece, s, args + next) : piece;
            // Later conversions keep their own arguments even when this one did not fit.
            next += used;
        }
        pos = s.end;
    }
    return out;
}
}

std::wstring formatWideV(const wchar_t* format, va_list args)
{
    // Expects the format as the program wrote it, translated just once: "%S" becomes "%s", and a
    // second pass would turn that into "%ls".
    const std::wstring fmt = translateWideFormat(format);
    return printV(fmt.c_str(), args);
}
}
