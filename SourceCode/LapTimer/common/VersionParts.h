#pragma once
// A version text "a.b.c" cut at its first two dots. A text without a dot is the middle part
// alone ("88" is 0.88), a missing last part is "0"; what the parts mean as numbers is up to the
// caller (firmware and program versions weigh them differently).

#include <string>

struct VersionParts_S
{
    std::wstring major;
    std::wstring minor;
    std::wstring patch = L"0";
};

inline VersionParts_S splitVersionText(const std::wstring& text)
{
    VersionParts_S parts;
    const size_t first = text.find(L'.');
    if (first == std::wstring::npos)
    {
        parts.minor = text;
        return parts;
    }
    parts.major = text.substr(0, first);
    const size_t second = text.find(L'.', first + 1);
    if (second == std::wstring::npos)
        parts.minor = text.substr(first + 1);
    else
    {
        parts.minor = text.substr(first + 1, second - first - 1);
        parts.patch = text.substr(second + 1);
    }
    return parts;
}
