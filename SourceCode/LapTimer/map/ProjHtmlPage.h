#pragma once
// The project's map page shown in a browser: the preview form of the HTML export, written into a
// fresh folder of its own, and the page that says the map could not be loaded.

#include "ProjExportHtml.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CPhoto;
class mapPageHost_V;
class utList_C;

class hxlProjHtmlPage_C
{
public:
    // browser may be null: the pages are written and nothing is shown. options gives the program
    // folder, library address, language and the other settings of the page (see
    // htmlExportOptions).
    hxlProjHtmlPage_C(mapPageHost_V* browser, HtmlExportRequest_S options);

    // Writes "preview.htm" and its files folder into a new folder (folderOut, with a trailing
    // '/'; pageOut the page) and shows it when written, else tells the user which file could
    // not be written and why. lines null: every line of the open project. Returns folderOut;
    // empty, with nothing written, when no folder could be made (said too).
    CString preview(CString& folderOut, CString& pageOut, utList_C* lines, const std::vector<CPhoto*>& photos,
                    int photoSize);
    // Writes the failure page in the open project's working folder (this run's work folder
    // without a project) under one of five names in turn, and shows it; a page that cannot be
    // written is told to the user (by the browser's host where there is one). False then.
    bool showLoadFailPage();
    // The page showLoadFailPage wrote last.
    const CString& loadFailPagePath() const { return m_strFailPage; }

private:
    mapPageHost_V* m_pBrowser;
    HtmlExportRequest_S m_options;
    CString m_strFailPage;
};
