#include "VersionText.h"

#include "VersionParts.h"
#include "Platform/Utf.h"

#include <climits>
#include <cwctype>

namespace
{
// Leading blanks, a sign, then decimal digits; stops at the first other character.
long long leadingInteger(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        if (value < LLONG_MAX / 100000000)
            value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}
} // namespace

bool versionIsNewer(const std::wstring& candidate, const std::wstring& current)
{
    // Compared in UTF-16 units, as the service's texts are: a character beyond U+FFFF sorts as
    // its surrogates do.
    return plat::wideToUtf16(candidate) > plat::wideToUtf16(current);
}

int versionToNumber(const std::wstring& text)
{
    const VersionParts_S v = splitVersionText(text);
    const long long n = leadingInteger(v.major) * 100000 + leadingInteger(v.minor) * 1000 + leadingInteger(v.patch);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}
