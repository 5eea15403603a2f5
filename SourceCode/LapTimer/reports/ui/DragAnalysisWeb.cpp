/*
 * Connects the drag report page to this window: its weight request opens the dialog, where a
 * cancel leaves both weights untouched, and its render request goes through UpdateContent.
 */
#include "DragAnalysisWeb.h"

#include "DlgSetWeight.h"

CDragAnalysisWeb::CDragAnalysisWeb()
    : CReportWebWnd(L"DragAnalysisTempFile%d.htm",
                    L"[CDragAnalysisWeb::UpdateContent] Write analysis Html ... [fail]\n")
{
    m_page.hooks.chooseWeights = [this](double& car, double& racer) {
        CDlgSetWeight dlg(car, racer, this);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        car = dlg.m_dCarWeight;
        racer = dlg.m_dRacerWeight;
        return true;
    };
    m_page.hooks.render = [this] { UpdateContent(m_page.session(), m_page.analysis()); };
}
