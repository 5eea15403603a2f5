#include "WeightInput.h"

#include "LocaleScopeC.h"

#include <climits>
#include <cmath>
#include <cwchar>

CString filterWeightText(const CString& text)
{
    std::wstring s = text.str();
    if (s.empty())
        return text;
    const wchar_t last = s.back();
    if (last == L'.')
    {
        if (s.find(L'.') != s.size() - 1)
            s.pop_back();
    }
    else if (last < L'0' || last > L'9')
        s.pop_back();
    if (!s.empty() && s.front() == L'.')
        s.insert(s.begin(), L'0');
    return CString(std::move(s));
}

bool parseWeight(const CString& text, double& weight)
{
    LocaleScopeC cLocale;
    const double v = std::wcstod(text.GetString(), nullptr);
    // The power table prints each weight as a whole number of kilograms: "inf", "nan" and
    // anything past the int range would make that conversion undefined.
    if (!std::isfinite(v) || v < 0 || v >= static_cast<double>(INT_MAX) + 1.0)
        return false;
    weight = v;
    return true;
}
