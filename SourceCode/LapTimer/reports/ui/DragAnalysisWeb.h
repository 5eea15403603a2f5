#pragma once
// The drag-analysis report in the embedded browser (see CReportWebWnd); its weight link opens
// the weight dialog and renders the page again with the new weights.

#include "DragAnalysisPage.h"
#include "ReportWebWnd.h"

class CDragAnalysisWeb : public CReportWebWnd
{
public:
    CDragAnalysisWeb();

    CDragAnalysisPage& page() { return m_page; }
    CReportPage& reportPage() override { return m_page; }

private:
    CDragAnalysisPage m_page;
};
