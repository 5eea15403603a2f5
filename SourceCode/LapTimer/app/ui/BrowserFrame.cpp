/*
 * Gives the session browser's panels a narrow view of the main frame: calls are passed on to the
 * frame or to the part of it that does the work, such as timer notices, re-analysis, capture
 * export or web account. The view keeps no state of its own beyond the frame reference. The second
 * half fills the browser's web services with functions that look up the web client at the time of
 * the call, so the client may be set after they are installed.
 */
#include "BrowserFrame.h"

#include "FrameCommands.h"
#include "MainFrame.h"
#include "SessionReanalysis.h"
#include "WebService.h"

// Only a reference is kept, so the frame must outlive the panels that own these views.
CBrowserFrame::CBrowserFrame(CMainFrame& frame) : m_frame(frame) {}

CBrowserFrame::~CBrowserFrame() = default;

// The frame's own re-analysis: its beacon set is the one the import and the charts share.
CSessionReanalysis& CBrowserFrame::reanalysis()
{
    return m_frame.sessionReanalysis();
}

void CBrowserFrame::startSessionBatchCalc()
{
    m_frame.timerNotices().startSessionBatchCalc();
}

bool CBrowserFrame::isSessionQueued(int sessId)
{
    return m_frame.timerNotices().isSessionQueued(sessId);
}

bool CBrowserFrame::isBatchListEmpty()
{
    return m_frame.timerNotices().isBatchListEmpty();
}

void CBrowserFrame::reCalculateSession(int sessId, bool batch)
{
    m_frame.reCalculateSession(sessId, batch);
}

void CBrowserFrame::reCalculateAndRefresh(int sessId)
{
    // The recalculation is called with batch off and comes before the reload, so that the pages
    // are not refreshed from the old results.
    m_frame.reCalculateSession(sessId, false);
    m_frame.ui()->reloadAllPages();
}

CSessionFileDamage* CBrowserFrame::fileDamage()
{
    // The object stays the property of the re-analysis; the caller borrows the pointer and must
    // not delete it.
    return &reanalysis().fileDamage();
}

void CBrowserFrame::rebuildCompareInfos(const SessList_S* session)
{
    reanalysis().rebuildCompareInfos(session);
}

void CBrowserFrame::finishSessionBatchCalc()
{
    m_frame.timerNotices().finishSessionBatchCalc();
}

bool CBrowserFrame::prepareUploadAnalysis(SessList_S* session)
{
    return reanalysis().prepareUploadAnalysis(session);
}

int CBrowserFrame::dbConvertState()
{
    return m_frame.dbConversion().state();
}

int CBrowserFrame::gridFontLevel()
{
    return m_frame.gridFontLevel();
}

void CBrowserFrame::setGridFontLevel(int level)
{
    m_frame.setGridFontLevel(level);
}

void CBrowserFrame::postRefreshSessionGrid()
{
    // Goes through the frame's message instead of refreshing the grid from inside the panel's own
    // call.
    m_frame.ui()->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
}

bool CBrowserFrame::isNetworkAvailable()
{
    return m_frame.webAccount().isNetworkAvailable();
}

bool CBrowserFrame::sayIfNoService()
{
    return m_frame.webAccount().sayIfNoService();
}

void CBrowserFrame::exportSessions(const std::vector<CString>& sessionIds)
{
    // The ids have to be set before the wizard opens, since opening it takes no session argument.
    m_frame.captureExport().setExportSessionIds(&sessionIds);
    m_frame.captureExport().openExportWizard();
}

void CBrowserFrame::runNewsCommand()
{
    m_frame.OnNews();
}

void CBrowserFrame::updateUserLabel()
{
    m_frame.ui()->updateUserLabel();
}

std::vector<CString> CBrowserFrame::currentGateLines()
{
    return m_frame.trackBeaconLines();
}

CString CBrowserFrame::dataFolder()
{
    return m_frame.dataFolder();
}

const BrowserServices_S& CBrowserFrame::services()
{
    return m_frame.program().browser;
}

void installWebBrowserServices(ProgramServices_S& program)
{
    BrowserServices_S& s = program.browser;
    // The functions below capture this reference and not the client pointer, so a client set or
    // replaced later is picked up.
    const FrameServices_S& frame = program.frame;
    // A slot that is already filled is left alone here and below, so services installed earlier
    // win and a second call changes nothing.
    if (!s.webClientPresent)
        s.webClientPresent = [&frame] { return frame.webService != nullptr; };
    if (!s.userLoginEnabled)
        s.userLoginEnabled = [&frame] {
            webService_V* web = frame.webService;
            return web && web->userLoginEnabled();
        };
    if (!s.lastUser)
        s.lastUser = [&frame] {
            // Without a web client the caller gets a default user. With one, the token itself is
            // not passed on, only whether there is one.
            BrowserWebUser_S user;
            if (webService_V* web = frame.webService)
            {
                const WebUser_S stored = web->getLastUser();
                user.uid = stored.uid;
                user.name = stored.name;
                user.hasToken = !stored.token.IsEmpty();
            }
            return user;
        };
    if (!s.runLoginDialog)
        s.runLoginDialog = [&frame] {
            webService_V* web = frame.webService;
            if (!web)
                return false;
            web->runLoginDialog();
            // Success is judged by the token stored after the dialog has closed, because the
            // dialog call reports no result here.
            return !web->getLastUser().token.IsEmpty();
        };
}
