#pragma once
// The news window's page address and which navigations inside it stay in the window.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <string>

// The language code of the usage report and the news page for a display language: "zh_TW",
// "CS", "ES", "FR", "IT", "JP", "RU", "MN", else "EN".
CString reportLanguageCode(WORD displayLanguage);

// The maker's site's news page for a location ("DE", "JP", "TW", "Other"; empty counts as
// "Other"), the display language and the program version. Empty without a site address.
CString newsPageAddress(const CString& siteAddress, const CString& location, WORD displayLanguage,
                        const CString& version);

enum NewsNavigation_E
{
    kNewsNavigationLoad,          // the news page itself, a reload of it, or a frame inside it
    kNewsNavigationOpenInBrowser, // a followed http(s) link: the user's browser shows it
    kNewsNavigationDrop,          // any other address (file:, cmd:, javascript:, ...): nothing
};

// What becomes of a navigation: `homeRequested` once the news page's own first navigation has
// begun, `homeLoaded` once it has finished (until then its redirects go on); `mainFrame` false
// for a frame inside the page, which loads when it is a web address.
NewsNavigation_E newsNavigation(bool homeRequested, bool homeLoaded, bool mainFrame, const std::wstring& url,
                                const std::wstring& home);
