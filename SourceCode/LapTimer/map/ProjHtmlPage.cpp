/*
 * Writes two kinds of page to disk and shows them through the map page host, if there is one: a
 * preview of the open project, which exportProjectHtml builds in a fresh temporary folder, and a
 * small error page put together here. Both draw on m_options, which the constructor takes over.
 * Each step that can fail clears errno first or collects an error code, so that the user is told
 * the reason.
 */
#include "ProjHtmlPage.h"

#include "FileUrl.h"
#include "GuiServices.h"
#include "LangString.h"
#include "MapPageCtrl.h"
#include "MapPageText.h"
#include "ShellHelpers.h"
#include "WriteFailure.h"
#include "hxlLib.h"

#include <cerrno>
#include <string>
#include <utility>

namespace
{
// Page numbers run from 0 to 4 and then start again, so in one folder a sixth page overwrites the
// first.
constexpr int kFailPages = 5;
// Program-wide: pages of several map windows must not overwrite one another while shown.
int g_failPageNumber = 0;
} // namespace

hxlProjHtmlPage_C::hxlProjHtmlPage_C(mapPageHost_V* browser, HtmlExportRequest_S options)
    : m_pBrowser(browser), m_options(std::move(options))
{
}

CString hxlProjHtmlPage_C::preview(CString& folderOut, CString& pageOut, utList_C* lines,
                                   const std::vector<CPhoto*>& photos, int photoSize)
{
    // Cleared so that the value passed to sayNoPageFolder is not left over from an earlier call.
    errno = 0;
    const CString folder = makeTempHtmlFolder();
    folderOut = folder.IsEmpty() ? CString() : withTrailingSlash(folder);
    pageOut = folder.IsEmpty() ? CString() : folderOut + L"preview.htm";
    if (folder.IsEmpty())
    {
        sayNoPageFolder(errno);
        return folderOut;
    }
    // Works on a copy, so the stored options keep their own key, prefix and photo size for later
    // calls.
    HtmlExportRequest_S request = m_options;
    request.folder = folderOut;
    request.fileName = pageOut;
    request.prefix = L"preview";
    request.lines = lines;
    request.photos = photos;
    request.photoSize = photoSize;
    request.keyText.Empty();
    request.preview = true;
    CString failure;
    if (!exportProjectHtml(getHxlLib().getDoc(), request, &failure))
        guiServices().messageBox(failure, kGuiMessageError);
    else if (m_pBrowser)
        m_pBrowser->navigate(fileUrlOf(pageOut));
    return folderOut;
}

bool hxlProjHtmlPage_C::showLoadFailPage()
{
    CString message;
    loadLangString(123, message);
    std::wstring html = L"<html>\n<body>\n<table cellpadding=\"3\" cellspacing=\"5\">\n"
                        L"<tr><td valign=\"top\" align=\"left\">\n<img id=\"pagerrorImg\" src=\"";
    appendHtmlEscaped(html, fileUrlOf(withTrailingSlash(m_options.programFolder) +
                                      L"web/js/imgctrl/images/pagerror.png")
                                .GetString());
    html += L"\"></td>\n<td align=\"left\" valign=\"middle\" width=\"360\">\n<h2>";
    appendHtmlEscaped(html, message.GetString());
    html += L"</h2></td>\n</tr>\n</table></body>\n</html>\n";

    // The working folder is asked for only while a document is open; an empty result falls back to
    // the temporary work folder.
    CString folder = getHxlLib().getDoc() ? getHxlLib().getWorkingFolder() : CString();
    errno = 0;
    if (folder.IsEmpty())
        folder = makeTempWorkFolder();
    if (folder.IsEmpty())
    {
        sayNoPageFolder(errno);
        // Forgets the previous page, so loadFailPagePath does not name it after this failure.
        m_strFailPage.Empty();
        return false;
    }
    // At 4 this page takes number 4 and the next one (4 + 1) % 5 = 0. The number moves on before
    // the write, so a failed write uses one up too.
    const int number = g_failPageNumber;
    g_failPageNumber = (g_failPageNumber + 1) % kFailPages;
    m_strFailPage = withTrailingSlash(folder) + L"FailConnectGoogleMapTemp" + CString(std::to_wstring(number)) + L".htm";
    // UTF-8 with its mark, as the host writes every page it shows; a host says its own failure.
    if (m_pBrowser)
        return m_pBrowser->loadHtml(CString(html), m_strFailPage);
    int err = 0;
    if (saveMapPageText(m_strFailPage, html, false, &err))
        return true;
    sayPageNotWritten(m_strFailPage, err);
    return false;
}
