#pragma once
// The lap-information report in the embedded browser (see CReportWebWnd).

#include "LapInfoPage.h"
#include "ReportWebWnd.h"

class CLapInfoWeb : public CReportWebWnd
{
public:
    CLapInfoWeb();

    CLapInfoPage& page() { return m_page; }
    CReportPage& reportPage() override { return m_page; }

private:
    CLapInfoPage m_page;
};
