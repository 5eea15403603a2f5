/*
 * Answers the import's questions with modal dialogs and shows its progress, counting the wait
 * cursors it has begun so that they can be ended in equal number.
 */
#include "ExchangeImportDialogs.h"

#include "DlgNewSession.h"
#include "DlgTypeSetting.h"
#include "SportProjMgr.h"

#include <wx/utils.h>

CExchangeImportDialogs::~CExchangeImportDialogs()
{
    // An import that stops early may leave cursors begun; each needs its own end.
    while (m_nBusy > 0)
        setBusy(false);
}

void CExchangeImportDialogs::withPackageChooser(const std::function<void(sessionChooser_V&)>& use)
{
    // The chooser lives just for this call, so the callback must not keep the reference.
    CDlgNewSession chooser(CString(), 1, 0, m_pParent);
    use(chooser);
}

bool CExchangeImportDialogs::chooseRaceType(int& raceType)
{
    DlgTypeSetting dlg(m_pParent);
    dlg.m_bAllowRoadbook = true;
    if (dlg.ShowModal() != wxID_OK)
        return false;
    raceType = dlg.m_nRaceType;
    return true;
}

void CExchangeImportDialogs::setBusy(bool busy)
{
    if (busy)
    {
        ++m_nBusy;
        wxBeginBusyCursor();
    }
    else if (m_nBusy > 0)
    {
        --m_nBusy;
        wxEndBusyCursor();
    }
}

void CExchangeImportDialogs::setProgress(int percent)
{
    setMainProgressPos(percent);
}
