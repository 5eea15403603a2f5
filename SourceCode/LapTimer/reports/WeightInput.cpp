#include "WeightInput.h"

#include "LocaleScopeC.h"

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
    if (v < 0)
        return false;
    weight = v;
    return true;
}
