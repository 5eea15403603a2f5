#pragma once
// printf-style formatting of wide text as the program was written for: in a wide format
// "%s" and "%c" take wide arguments and "%S"/"%hs" narrow ones, and "%I64d" is a 64-bit
// integer. The C library reads "%s" in a wide format as narrow, so formats are translated
// to its spelling before printing.
//
// The arguments are checked against the translated format. A format written as a literal (or
// any other constant) is checked while compiling: a mismatch does not compile. A format known
// only at run time (a loaded text) is passed as runtimeFormat(text) and checked when used; a
// conversion whose argument does not match is then left in the text as written instead of
// being printed, so a wrong format can garble a line but never read a wrong argument.
//
// Arguments: integers, enums and bool (sized as the conversion says: "%d" takes at most an
// int, "%ld", "%lld" and "%I64d" a 64-bit integer), floating point, wide text (wchar_t
// pointers and CString, which is passed as its text) for "%s", narrow text (char pointers)
// for "%S"/"%hs", object pointers for "%p". Anything else does not compile.

#include <cstdarg>
#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat
{
namespace fmt
{
constexpr bool oneOf(wchar_t c, std::wstring_view set)
{
    return c != 0 && set.find(c) != std::wstring_view::npos;
}
}

// The format rewritten for the C library's wide printf family.
constexpr std::wstring translateWideFormat(const wchar_t* format)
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
        while (fmt::oneOf(*p, L"-+ #0123456789.*"))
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
            while (fmt::oneOf(*p, L"hlLqjzt"))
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

namespace fmt
{
// What an argument is passed as, and what a conversion takes.
enum class Arg : unsigned char
{
    Int32,  // integers, enums and bool that promote to (unsigned) int
    Int64,  // long, long long and their unsigned forms
    Double, // float, double
    LongDouble,
    WideText,   // wchar_t pointers, CString
    NarrowText, // char pointers
    Pointer,    // other object pointers
    Unsupported,
};

static_assert(sizeof(int) == 4 && sizeof(long) == 8 && sizeof(long long) == 8 && sizeof(size_t) == 8 &&
                  sizeof(wint_t) == 4,
              "the conversion sizes below are those of 64-bit Linux");

// Text classes passed to "%s" as their characters: specialised next to the class with
// `static const wchar_t* get(const T&)`.
template <typename T> struct WideTextArg : std::false_type
{
};

template <typename T> constexpr Arg argKind()
{
    using D = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (WideTextArg<D>::value)
        return Arg::WideText;
    else if constexpr (std::is_same_v<D, bool>)
        return Arg::Int32;
    else if constexpr (std::is_integral_v<D> || (std::is_enum_v<D> && std::is_convertible_v<D, int>))
    {
        // After the promotions a variadic call applies.
        using P = decltype(+D{});
        return sizeof(P) <= 4 ? Arg::Int32 : sizeof(P) == 8 ? Arg::Int64 : Arg::Unsupported;
    }
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return Arg::Double;
    else if constexpr (std::is_same_v<D, long double>)
        return Arg::LongDouble;
    else if constexpr (std::is_pointer_v<D>)
    {
        using E = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<E, wchar_t>)
            return Arg::WideText;
        else if constexpr (std::is_same_v<E, char>)
            return Arg::NarrowText;
        else if constexpr (std::is_object_v<E> || std::is_void_v<E>)
            return Arg::Pointer;
        else
            return Arg::Unsupported;
    }
    else
        return Arg::Unsupported;
}

template <typename T> auto passArg(const T& value)
{
    if constexpr (WideTextArg<std::remove_cv_t<T>>::value)
        return WideTextArg<std::remove_cv_t<T>>::get(value);
    else
        return value;  // arrays decay here
}

// One piece of a translated (C library) format: literal text, "%%", or a conversion.
struct CSpec
{
    enum Kind : unsigned char
    {
        Text,
        Percent,
        Conversion,
        Invalid, // not a conversion this program uses: printed by nobody
    } kind = Text;
    size_t end = 0; // just past the piece
    int stars = 0;  // '*' width and precision: an int argument each, before the value
    Arg takes = Arg::Int32;
};

// Reads the piece of a C format at `pos`. Conversions follow the C grammar strictly (flags,
// width, precision, length, conversion); "%n" counts as invalid.
constexpr CSpec parseCSpec(std::wstring_view f, size_t pos)
{
    CSpec s;
    if (f[pos] != L'%')
    {
        s.end = f.find(L'%', pos);
        if (s.end == std::wstring_view::npos)
            s.end = f.size();
        return s;
    }
    size_t p = pos + 1;
    auto at = [&](size_t i) -> wchar_t { return i < f.size() ? f[i] : 0; };
    if (at(p) == L'%')
    {
        s.kind = CSpec::Percent;
        s.end = p + 1;
        return s;
    }
    s.kind = CSpec::Invalid;
    while (oneOf(at(p), L"-+ #0"))
        ++p;
    if (at(p) == L'*')
    {
        ++s.stars;
        ++p;
    }
    else
        while (oneOf(at(p), L"0123456789"))
            ++p;
    if (at(p) == L'.')
    {
        ++p;
        if (at(p) == L'*')
        {
            ++s.stars;
            ++p;
        }
        else
            while (oneOf(at(p), L"0123456789"))
                ++p;
    }
    enum
    {
        None,
        Short,
        Long,
        LongLong,
        LongDbl,
        Size64,
    } length = None;
    if (at(p) == L'h')
    {
        length = Short;
        p += at(p + 1) == L'h' ? 2 : 1;
    }
    else if (at(p) == L'l')
    {
        length = at(p + 1) == L'l' ? LongLong : Long;
        p += length == LongLong ? 2 : 1;
    }
    else if (at(p) == L'L')
    {
        length = LongDbl;
        ++p;
    }
    else if (oneOf(at(p), L"qjzt"))
    {
        length = Size64;
        ++p;
    }
    const wchar_t conv = at(p);
    s.end = conv ? p + 1 : p;
    if (oneOf(conv, L"diouxX"))
    {
        if (length == LongDbl)
            return s;
        s.takes = length == None || length == Short ? Arg::Int32 : Arg::Int64;
    }
    else if (oneOf(conv, L"eEfFgGaA"))
    {
        if (length != None && length != Long && length != LongDbl)
            return s;
        s.takes = length == LongDbl ? Arg::LongDouble : Arg::Double;
    }
    else if (conv == L'c')
    {
        if (length != None && length != Long)
            return s;
        s.takes = Arg::Int32; // an int, or a wint_t for "%lc"
    }
    else if (conv == L's')
    {
        if (length != None && length != Long)
            return s;
        s.takes = length == Long ? Arg::WideText : Arg::NarrowText;
    }
    else if (conv == L'p')
    {
        if (length != None)
            return s;
        s.takes = Arg::Pointer;
    }
    else
        return s;
    s.kind = CSpec::Conversion;
    return s;
}

constexpr bool argFits(Arg takes, Arg given)
{
    if (takes == Arg::Pointer)
        return given == Arg::Pointer || given == Arg::WideText || given == Arg::NarrowText;
    return takes == given;
}

struct CheckResult
{
    enum Error : unsigned char
    {
        None,
        Mismatch,        // argument `index` does not fit its conversion
        TooFewArguments, // the conversions need more arguments than given
        TooManyArguments,
        BadConversion, // a conversion at `index` (offset in the translated format) is not usable
    } error = None;
    size_t index = 0;
};

// Checks a translated format against the kinds of the arguments. Unused arguments are an error
// only when `extraIsError` (a program's own format; a loaded text may leave a value out).
constexpr CheckResult checkArguments(std::wstring_view cformat, const Arg* args, size_t count, bool extraIsError)
{
    size_t next = 0;
    for (size_t pos = 0; pos < cformat.size();)
    {
        const CSpec s = parseCSpec(cformat, pos);
        if (s.kind == CSpec::Invalid)
            return {CheckResult::BadConversion, pos};
        if (s.kind == CSpec::Conversion)
        {
            for (int i = 0; i < s.stars; ++i, ++next)
                if (next >= count)
                    return {CheckResult::TooFewArguments, next};
                else if (args[next] != Arg::Int32)
                    return {CheckResult::Mismatch, next};
            if (next >= count)
                return {CheckResult::TooFewArguments, next};
            if (!argFits(s.takes, args[next]))
                return {CheckResult::Mismatch, next};
            ++next;
        }
        pos = s.end;
    }
    if (extraIsError && next < count)
        return {CheckResult::TooManyArguments, next};
    return {};
}

// Reported by name when a literal format does not fit its arguments (the index counts from 0
// after the format).
void formatArgumentDoesNotMatchItsConversion(size_t argument);
void formatNeedsMoreArguments();
void formatHasUnusedArguments(size_t firstUnused);
void formatConversionIsNotSupported(size_t offsetInTranslatedFormat);

struct RuntimeFormat
{
    const wchar_t* text;
};

// A format checked against the argument types Args: at compile time when it is a constant,
// or when printing when it comes from runtimeFormat().
template <typename... Args> class FormatString
{
public:
#if defined(__clang__) && __clang_major__ < 15
    // Clang before 15 cannot run libstdc++'s std::wstring in a constant expression (the fuzz
    // build uses clang 14): there a constant format is checked when printing, like a runtime one.
    template <typename S>
        requires std::is_convertible_v<const S&, const wchar_t*>
    FormatString(const S& text) : m_text(text), m_checked(false)
    {
    }
#else
    template <typename S>
        requires std::is_convertible_v<const S&, const wchar_t*>
    consteval FormatString(const S& text) : m_text(text), m_checked(true)
    {
        constexpr Arg kinds[sizeof...(Args) + 1] = {argKind<Args>()..., Arg::Unsupported};
        const CheckResult r = checkArguments(translateWideFormat(m_text), kinds, sizeof...(Args), true);
        switch (r.error)
        {
        case CheckResult::None:
            break;
        case CheckResult::Mismatch:
            formatArgumentDoesNotMatchItsConversion(r.index);
            break;
        case CheckResult::TooFewArguments:
            formatNeedsMoreArguments();
            break;
        case CheckResult::TooManyArguments:
            formatHasUnusedArguments(r.index);
            break;
        case CheckResult::BadConversion:
            formatConversionIsNotSupported(r.index);
            break;
        }
    }
#endif
    FormatString(RuntimeFormat f) : m_text(f.text), m_checked(false) {}

    const wchar_t* text() const { return m_text; }
    bool checkedAtCompileTime() const { return m_checked; }

private:
    const wchar_t* m_text;
    bool m_checked;
};

// The unchecked printer underneath; only the typed front ends below call it.
std::wstring formatUnchecked(const wchar_t* format, ...);

// A value of any supported kind, for printing a runtime format piece by piece.
struct AnyArg
{
    Arg kind = Arg::Unsupported;
    long long integer = 0;
    double real = 0;
    long double longReal = 0;
    const void* pointer = nullptr;
};

template <typename T> AnyArg anyArg(const T& value)
{
    AnyArg a;
    a.kind = argKind<T>();
    const auto v = passArg(value);
    using V = decltype(v);
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        a.integer = static_cast<long long>(v);
    else if constexpr (std::is_same_v<V, const float> || std::is_same_v<V, const double>)
        a.real = v;
    else if constexpr (std::is_same_v<V, const long double>)
        a.longReal = v;
    else if constexpr (std::is_pointer_v<V>)
        a.pointer = static_cast<const void*>(v);
    return a;
}

// Prints a runtime format whose check failed: conversions that fit their arguments are printed,
// the others are copied as written (in the C library's spelling).
std::wstring formatPiecewise(const wchar_t* format, const AnyArg* args, size_t count);
}

using fmt::RuntimeFormat;

// A format that is not a constant (a loaded text), checked when it is used.
inline RuntimeFormat runtimeFormat(const wchar_t* format)
{
    return {format};
}

template <typename... Args> using WideFormat = fmt::FormatString<std::type_identity_t<Args>...>;

template <typename... Args> std::wstring formatWide(WideFormat<Args...> format, const Args&... args)
{
    static_assert(((fmt::argKind<Args>() != fmt::Arg::Unsupported) && ...),
                  "a format argument of a type printf cannot take: pass text as a CString or a "
                  "character pointer, numbers as arithmetic types");
    if (!format.checkedAtCompileTime())
    {
        constexpr fmt::Arg kinds[sizeof...(Args) + 1] = {fmt::argKind<Args>()..., fmt::Arg::Unsupported};
        const std::wstring translated = translateWideFormat(format.text());
        if (fmt::checkArguments(translated, kinds, sizeof...(Args), false).error != fmt::CheckResult::None)
        {
            const fmt::AnyArg values[sizeof...(Args) + 1] = {fmt::anyArg(args)..., fmt::AnyArg{}};
            return fmt::formatPiecewise(format.text(), values, sizeof...(Args));
        }
    }
    return fmt::formatUnchecked(format.text(), fmt::passArg(args)...);
}

// For functions that take printf-style variable arguments themselves; unchecked.
std::wstring formatWideV(const wchar_t* format, va_list args);
}
