/*
 * Serves the frame's and the start-up's web requests by passing them to one CWebApiClient,
 * converting the user record and text types on the way. The account windows are function objects
 * filled in from outside: an empty one makes hasWindow answer false and its run method show a
 * message instead. installWebService creates the single instance and hooks it into the program's
 * service sets, so it has to run before the frame can reach the web client.
 */
#include "WebServiceImpl.h"

#include "FrameServices.h"
#include "GuiServices.h"
#include "HttpMethod.h"
#include "LangString.h"
#include "MainFrameCore.h"
#include "MachineInfo.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessionTransfer.h"
#include "BrowserServices.h"
#include "UsageReport.h"
#include "VersionText.h"
#include "WebApiClient.h"

namespace
{
// "This window is not part of this version of Lapmira yet."
const int kStrWindowMissing = 2109;
} // namespace

// Only a reference is kept, so the client must outlive this object.
CWebServiceImpl::CWebServiceImpl(CWebApiClient& client) : m_client(client) {}

void CWebServiceImpl::loadFeatureSwitches()
{
    m_client.loadFeatureSwitches();
}

bool CWebServiceImpl::checkNetwork()
{
    return m_client.checkNetwork();
}

bool CWebServiceImpl::checkToken()
{
    return m_client.checkToken();
}

bool CWebServiceImpl::renewToken()
{
    return m_client.renewToken();
}

void CWebServiceImpl::getUserInfo()
{
    m_client.getUserInfo();
}

bool CWebServiceImpl::syncSessionLevel(SessList_S& session)
{
    // The row is passed together with the session list store.
    return m_client.syncSessionLevel(&session, CSessListDb::getInstance());
}

// Opens the analysis store of the row's id and gathers what is sent beside the row. Conditions are
// read for drag sessions only; for other race types the list stays empty.
UploadAnalysis_S readUploadAnalysis(const SessList_S& row)
{
    UploadAnalysis_S analysis;
    analysis.programVersion = kProgramVersion;
    CSessAnaDb ana(row.id, 0);
    analysis.lapGearVersion = ana.getLapGearVersion();
    analysis.bestLapDistance = ana.getBestLapDistance();
    if (row.raceType == RACE_DRAG)
    {
        const int count = ana.countConditions();
        if (count > 0)
        {
            analysis.conditions.resize(static_cast<size_t>(count));
            // The first resize makes room for the query to write into; this one cuts the list to
            // the number of entries the query reports, so no blank entries are sent if it is fewer
            // than counted.
            analysis.conditions.resize(static_cast<size_t>(ana.queryConditions(analysis.conditions.data(), count)));
        }
    }
    return analysis;
}

int CWebServiceImpl::uploadSession(const SessList_S& copy, int& code, int& httpStatus)
{
    // The analysis is a temporary that lives until the upload call returns, so the client may read
    // it during the call but must not keep a reference to it.
    return m_client.uploadSession(&copy, readUploadAnalysis(copy), &code, &httpStatus);
}

int CWebServiceImpl::queryNewsCount(const CString& location)
{
    return m_client.queryNewsCount(location.str());
}

int CWebServiceImpl::loginState()
{
    return m_client.loginState.load();
}

void CWebServiceImpl::setLoginState(int state)
{
    m_client.loginState = state;
}

bool CWebServiceImpl::trackImagesEnabled()
{
    return m_client.trackPngEnabled();
}

bool CWebServiceImpl::userLoginEnabled()
{
    return m_client.userLoginEnabled();
}

WebUser_S CWebServiceImpl::getLastUser()
{
    // Only uid, token and name are handed on; the other stored fields stay behind, which is why
    // saveUser has to read them again.
    UserInfo_S stored;
    m_client.users().getLastUser(&stored);
    WebUser_S user;
    user.uid = stored.uid;
    user.token = stored.token;
    user.name = stored.name;
    return user;
}

void CWebServiceImpl::saveUser(const WebUser_S& user)
{
    // The frame's record carries three fields; the account details it does not know stay.
    UserInfo_S stored;
    // Has to come before the three assignments, as it fills the whole record and would overwrite
    // them.
    m_client.users().getLastUser(&stored);
    stored.uid = user.uid;
    stored.token = user.token;
    stored.name = user.name;
    m_client.users().saveUser(stored);
}

// Runs the window if its subsystem has set one, otherwise tells the user, so a command never ends
// without a visible effect.
void CWebServiceImpl::runOrSayMissing(const std::function<void()>& window)
{
    if (window)
        window();
    else
    {
        CString text;
        loadLangString(kStrWindowMissing, text);
        guiServices().messageBox(text, kGuiMessageInformation);
    }
}

bool CWebServiceImpl::hasWindow(WebWindow_E window)
{
    // A value outside the four cases falls through to false, which keeps its command disabled.
    switch (window)
    {
    case kWebWindowLogin:
        return static_cast<bool>(m_fnLoginDialog);
    case kWebWindowDevOptions:
        return static_cast<bool>(m_fnDevOptionDialog);
    case kWebWindowSessionSync:
        return static_cast<bool>(m_fnSessionSyncDialog);
    case kWebWindowNews:
        return static_cast<bool>(m_fnNewsDialog);
    }
    return false;
}

void CWebServiceImpl::runLoginDialog()
{
    runOrSayMissing(m_fnLoginDialog);
}

void CWebServiceImpl::runDevOptionDialog(frameDialogHost_V& frame)
{
    // This window takes the frame as an argument and so does not fit runOrSayMissing; passing
    // nullptr makes an empty function there, which leads to the same message as for the other
    // windows.
    if (m_fnDevOptionDialog)
        m_fnDevOptionDialog(frame);
    else
        runOrSayMissing(nullptr);
}

void CWebServiceImpl::runSessionSyncDialog()
{
    runOrSayMissing(m_fnSessionSyncDialog);
}

void CWebServiceImpl::runNewsDialog()
{
    runOrSayMissing(m_fnNewsDialog);
}

void CWebServiceImpl::logout()
{
    m_client.logout();
}

CString CWebServiceImpl::serviceAddress()
{
    return CString(CWebApiClient::serviceAddress().c_str());
}

void CWebServiceImpl::openUserInfoStore()
{
    // The client outlives a frame; what the last run left in memory is not this one's.
    m_client.startRun();
    // No record is asked for here, hence the null.
    m_client.users().getLastUser(nullptr);
}

// The leading :: in the call selects the free function; without it the name would find this
// method, which takes no arguments.
void CWebServiceImpl::postUsageReport()
{
    ::postUsageReport(CWebApiClient::serviceAddress(), gatherUsageReport());
}

std::wstring CWebServiceImpl::storageAddress()
{
    return CWebApiClient::storageAddress();
}

std::vector<TrackMap_S> CWebServiceImpl::changedTracks(int sinceDate)
{
    return m_client.getUpdatedTrackList(sinceDate);
}

bool CWebServiceImpl::queryAppUpdate(std::wstring& version, std::wstring& checksum)
{
    return m_client.queryAppUpdate(version, checksum);
}

bool CWebServiceImpl::queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring& model)
{
    return m_client.queryDevTrackMapUpdate(version, checksum, model);
}

bool CWebServiceImpl::queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw,
                                             DevFwVersions* loggerFw, DevFwUpdateInfo* partsFw)
{
    return m_client.queryDevFirmwareUpdate(model, singleFw, loggerFw, partsFw);
}

void CWebServiceImpl::reportDeviceModel(const CString& model)
{
    // Read once, so both reports carry the same identifier.
    const std::wstring guid = CMachineInfo().getMachineName();
    m_client.reportDeviceModel(guid, model.str());
    m_client.reportDeviceCollect(guid, model.str());
}

CWebServiceImpl& installWebService(ProgramServices_S& program)
{
    // Built on the first call and kept until the process ends; a later call installs the same
    // object again. The pointers and lambdas below rely on this lifetime.
    static CWebServiceImpl service(CWebApiClient::getInstance());
    // Closing the program ends every transfer under way, so no worker holds the close.
    setHttpStopAllFlag(&g_bAppClosing);
    program.frame.webService = &service;
    // No capture is needed because the service is static, so the hook stays valid after this
    // function returns.
    program.frame.reportDeviceModel = [](const CString& model) { service.reportDeviceModel(model); };
    // The same object seen through its other base class, so the start-up and the frame share one
    // client and one login state.
    program.startupWebClient = &service;
    // uploadSession is not part of webService_V, so the record list reaches it through this hook.
    program.browser.uploadSession = [](const SessList_S& copy, int& code, int& httpStatus) {
        return service.uploadSession(copy, code, httpStatus);
    };
    // Returned as the concrete type, because the window functions the caller sets are not members
    // of the interfaces.
    return service;
}
