// Exchange files reaching the frame (a dropped file, "Import sessions..."), and the selection
// notice that ends every such import. The import itself is sessions/ExchangeImport.

#include "MainFrameCore.h"

#include "ExchangeImport.h"
#include "LangString.h"
#include "NotifyData.h"
#include "SessListDb.h"
#include "hxlNotifyRegistry.h"

namespace
{
// The frame's own re-analysis, so what overrides it (tests) sees every imported session.
class CFrameReanalysisCall : public sessionReanalysis_V
{
public:
    explicit CFrameReanalysisCall(CMainFrameCore& frame) : m_frame(frame) {}
    void reCalculateSession(int sessId, bool batch) override { m_frame.reCalculateSession(sessId, batch); }
    // An import keeps a session only when its analysis was stored: the frame's own analysis
    // says so.
    bool analyseImportedSession(int sessId) override
    {
        return m_frame.sessionReanalysis().analyseImportedSession(sessId);
    }

private:
    CMainFrameCore& m_frame;
};
} // namespace

bool CMainFrameCore::importExchangeFile(const CString& path, exchangeImportUi_V& ui)
{
    CFrameReanalysisCall analyser(*this);
    CExchangeImport import(m_pSessListDb, m_pLocalTrackDb, analyser, m_geoCalc);
    if (!import.importFile(path, ui))
        return false;
    notifySessionSelected();
    return true;
}

bool CMainFrameCore::importChosenExchangeFile(const CString& path, exchangeImportUi_V& ui)
{
    if (CExchangeImport::kindOfPath(path) == CExchangeImport::KIND_NONE)
    {
        CString format;
        loadLangString(2101, format);
        CString text;
        text.Format(plat::runtimeFormat(format.GetString()), path.GetString());
        m_pUi->messageBox(text, L"Lapmira", kMbOk | kMbIconWarning);
        return false;
    }
    return importExchangeFile(path, ui);
}

void CMainFrameCore::notifySessionSelected()
{
    SessionSelection_S selection;
    selection.session = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    const SessList_S* session = selection.session;
    if (session && session->mapId <= 0 && session->sName.IsEmpty())
    {
        m_currentBeacons.clear();
        takeTrackGates({});
    }
    else
    {
        // The frame does not hear its own 301: the session's gates are taken before the views
        // read them.
        loadTrackGates();
    }
    int raceType = session ? session->raceType : 0;
    getAppNotifyRegistry().broadcast(notifyId(), NOTIFY_SESSIONS_IMPORTED, &raceType);
    getAppNotifyRegistry().broadcast(notifyId(), NOTIFY_SESSION_SELECTED, &selection);
}
