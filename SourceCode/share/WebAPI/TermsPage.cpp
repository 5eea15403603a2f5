/*
 * Builds the usage terms address from the service's base address and a display language id.
 */
#include "TermsPage.h"

#include <string>

CString termsPageLanguageCode(WORD language)
{
    switch (language)
    {
    case 1028:
        return L"ZH_TW";
    case 1031:
        return L"DE";
    case 1041:
        return L"JA";
    default:
        return L"EN";
    }
}

CString termsPageAddress(const CString& serviceAddress, WORD language)
{
    if (serviceAddress.IsEmpty())
        return CString();
    std::wstring base = serviceAddress.str();
    // The check above makes back() valid; "host/" and "host" give the same address.
    if (base.back() == L'/')
        base.pop_back();
    return CString(base + L"/v2/d/docs/UsageTerms.php?lang=" + termsPageLanguageCode(language).str());
}
