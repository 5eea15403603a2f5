/*
 * Builds the news page's address and sorts each navigation in its window into load, open in the
 * browser or drop. No state is kept here: the caller passes in how far the first load has come,
 * together with the home address, on every call.
 */
#include "NewsPage.h"

#include <cwctype>

namespace
{
// Only the url is lowered before comparing, so the scheme must be given in lower case. A url that
// is nothing but the scheme does not count.
bool hasScheme(const std::wstring& url, const std::wstring& scheme)
{
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(url[i])) != scheme[i])
            return false;
    return true;
}
} // namespace

CString reportLanguageCode(WORD displayLanguage)
{
    switch (displayLanguage)
    {
    case 1028:
        return L"zh_TW";
    case 1029:
        return L"CS";
    case 1034:
        return L"ES";
    case 1036:
        return L"FR";
    case 1040:
        return L"IT";
    case 1041:
        return L"JP";
    case 1049:
        return L"RU";
    case 1104:
        return L"MN";
    default:
        return L"EN";
    }
}

CString newsPageAddress(const CString& siteAddress, const CString& location, WORD displayLanguage,
                        const CString& version)
{
    std::wstring base = siteAddress.str();
    // The path appended below starts with a slash, so trailing ones are cut to avoid a double; an
    // address of slashes alone ends up empty.
    while (!base.empty() && base.back() == L'/')
        base.pop_back();
    if (base.empty())
        return CString();
    const std::wstring locate = location.IsEmpty() ? L"Other" : location.str();
    return CString(base + L"/ftp_folder/Lapmira/ShowPushNews_new.php?locate=" + locate + L"&lang=" +
                   reportLanguageCode(displayLanguage).str() + L"&platform=PC&appVer=" + version.str());
}

NewsNavigation_E newsNavigation(bool homeRequested, bool homeLoaded, bool mainFrame, const std::wstring& url,
                                const std::wstring& home)
{
    // Not consulted for the home address or before homeRequested is set: those load whatever their
    // scheme.
    const bool web = hasScheme(url, L"http://") || hasScheme(url, L"https://");
    // The page's own loads are no links the user followed.
    if (!homeRequested || url == home)
        return kNewsNavigationLoad;
    if (!mainFrame || !homeLoaded)
        return web ? kNewsNavigationLoad : kNewsNavigationDrop;
    return web ? kNewsNavigationOpenInBrowser : kNewsNavigationDrop;
}
