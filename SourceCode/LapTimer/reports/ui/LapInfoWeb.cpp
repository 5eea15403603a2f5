/*
 * Hands the report base class the page-file pattern and failure log line.
 */
#include "LapInfoWeb.h"

CLapInfoWeb::CLapInfoWeb()
    : CReportWebWnd(L"LapInfoTempFile%d.htm",
                    L"[CLapInfoWeb::UpdateContent] Write analysis Html ... [fail]\n")
{}
