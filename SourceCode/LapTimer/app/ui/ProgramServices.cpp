#include "ProgramServices.h"

#include "AccountWindows.h"
#include "AGPSDlg.h"
#include "AppStartup.h"
#include "BrowserFrame.h"
#include "BrowserServices.h"
#include "CheckDialogs.h"
#include "DebugLog.h"
#include "DlgCutSession.h"
#include "DlgRoadbooName.h"
#include "DlgWiFiConnect.h"
#include "DlgWiFiSession.h"
#include "FrameDialogHost.h"
#include "FrameServices.h"
#include "LangString.h"
#include "MapLanguage.h"
#include "MapProjectExport.h"
#include "PrjCmdObj.h"
#include "ProjectExports.h"
#include "RacingTraceCore.h"
#include "ReportBrowserServices.h"
#include "SelectIgnoreDlg.h"
#include "SelIgnoreGridListWnd.h"
#include "SerialLoggerLink.h"
#include "SessionReanalysis.h"
#include "ShellHelpers.h"
#include "StartupWebClient.h"
#include "StorePath.h"
#include "TcpSocketConnect.h"
#include "TrackCommandUi.h"
#include "TrackDialogServices.h"
#include "UserProjectExport.h"
#include "WebServiceImpl.h"
#include "hxlImageCodec.h"
#include "hxlImageCodecWx.h"

#include "Platform/Utf.h"


std::vector<std::string> installProgramServices()
{
    // The project store cuts older projects' pictures into tiles through the toolkit's images,
    // which the project manager's open may already need.
    installWxImageCodec();
    // The user project's GPS-file export entries reach the writers of the export layer.
    installProjectExports();
    // The project commands' photos, KMZ package and HTML export, and the user's language for the
    // map pages.
    programServicesToFill().project.exporter = &mapProjectExport();
    setMapUiLanguageProvider([] { return static_cast<int>(getUserDefaultUiLanguage()); });
    installAccountWindows(installWebService());

    // The update check talks to the user through the progress message box.
    static CCheckDialogs checkDialogs;
    frameServices().checkWindows = &checkDialogs;
    // The serial logger behind the frame's device commands and the device watcher.
    frameServices().loggerLink = &serialLoggerLink();
    frameServices().loggerProbe = &serialLoggerLink();
    // "Edit Session..." cuts the current session with the re-analysis of the frame that runs it.
    frameServices().runCutSessionDialog = [](frameDialogHost_V& frame, SessList_S& session) {
        CDlgCutSession dlg(&session, &frame.sessionReanalysis(), frame.dataFolder(), frame.dialogParent());
        dlg.ShowModal();
    };
    // "Set inner / outer lanes..." picks its two laps in the lap selection dialog.
    trackCommandServices().chooseLaneLaps = [](frameDialogHost_V& frame, const std::vector<CString>& lines,
                                               std::vector<bool>& flags) {
        CSelectIgnoreDlg dlg(lines, flags, nullptr, frame.dialogParent());
        dlg.m_bSelectTwoLaps = true;
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.grid()->getCheckedList(flags);
        return true;
    };
    // Assisted-GPS data: the dialog of command 32850 and the download of "Config device...".
    frameServices().runAgpsDialog = [](frameDialogHost_V& frame, bool onDrive, const CString& driveRoot) {
        CAGPSDlg dlg(frame.dialogParent());
        dlg.m_bDriveMode = onDrive;
        dlg.m_strDrivePath = driveRoot;
        dlg.ShowModal();
    };
    frameServices().refreshDeviceAgps = [](const CString& firmware, const CString& model, const CString& drive) {
        AgpsDownloadServices_S services = webAgpsServices();
        services.updateSerial = [] { CAGPSDlg::updateSerialAgps(); };
        downloadAgpsForDevice(firmware, model, drive, services);
    };
    // The WiFi device window (32996), offered while the wireless service answers; its sessions
    // page hands the downloaded logs to the frame's import.
    frameServices().hasWlanInterface = [] { return CWlanManager::getInstance().isOpen(); };
    frameServices().runWiFiDeviceDialog = [](frameDialogHost_V& frame) {
        struct FrameImport : wifiSessionImport_V
        {
            explicit FrameImport(frameDialogHost_V& host) : frame(host) {}
            frameDialogHost_V& frame;
            void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                              const std::vector<CString>* drivers, const std::vector<CString>* descs) override
            {
                frame.startReadLog(deviceType, raceType, files, drivers, descs);
            }
        } importer(frame);
        CDlgWiFiConnect dlg(frame.dialogParent(), CWlanManager::getInstance(),
                            CTcpSocketConnect::getInstance(), &importer,
                            joinPath(frame.dataFolder(), L"maps/bcns"));
        dlg.ShowModal();
    };
    // "Manage user tracks..." of a rally session names its roadbook.
    installRoadbookNameDialog();

    installTrackDialogServices();
    // The session browser's web and report dialogs, after the track dialogs' own choices.
    installWebBrowserServices();
    installReportBrowserServices(browserServices());

    return checkProgramServices();
}

bool sayMissingServices(const std::vector<std::string>& missing, std::ostream& err)
{
    if (missing.empty())
        return true;
    err << "Lapmira cannot start: a service it needs is missing:";
    for (const std::string& name : missing)
        err << ' ' << name << (&name == &missing.back() ? "" : ",");
    err << '\n';
    return false;
}

std::vector<std::string> checkProgramServices()
{
    std::vector<std::string> missing;
    auto need = [&missing](bool present, const char* name) {
        if (!present)
            missing.emplace_back(name);
    };
    const FrameServices_S& frame = frameServices();
    need(frame.webService, "frameServices().webService");
    need(frame.checkWindows, "frameServices().checkWindows");
    need(bool(frame.writeSessionKml), "frameServices().writeSessionKml");
    need(bool(frame.clock), "frameServices().clock");
    need(frame.loggerLink, "frameServices().loggerLink");
    need(frame.loggerProbe, "frameServices().loggerProbe");
    need(bool(frame.showDeviceError), "frameServices().showDeviceError");
    need(bool(frame.reportDeviceModel), "frameServices().reportDeviceModel");
    need(bool(frame.refreshDeviceAgps), "frameServices().refreshDeviceAgps");
    need(bool(frame.runAgpsDialog), "frameServices().runAgpsDialog");
    need(bool(frame.runWiFiDeviceDialog), "frameServices().runWiFiDeviceDialog");
    need(bool(frame.hasWlanInterface), "frameServices().hasWlanInterface");
    need(bool(frame.runCutSessionDialog), "frameServices().runCutSessionDialog");
    if (frame.webService)
    {
        need(frame.webService->hasWindow(kWebWindowLogin), "web service login window");
        need(frame.webService->hasWindow(kWebWindowDevOptions), "web service device options window");
        need(frame.webService->hasWindow(kWebWindowSessionSync), "web service session sync window");
        need(frame.webService->hasWindow(kWebWindowNews), "web service news window");
    }

    const TrackCommandServices_S& tracks = trackCommandServices();
    need(bool(tracks.inputRefCoordinate), "trackCommandServices().inputRefCoordinate");
    need(bool(tracks.refreshBeaconPage), "trackCommandServices().refreshBeaconPage");
    need(bool(tracks.reloadChartSession), "trackCommandServices().reloadChartSession");
    need(bool(tracks.manageUserTracks), "trackCommandServices().manageUserTracks");
    need(bool(tracks.editRoadbookName), "trackCommandServices().editRoadbookName");
    need(bool(tracks.exportBeaconToDevice), "trackCommandServices().exportBeaconToDevice");
    need(bool(tracks.runPmjUserTracks), "trackCommandServices().runPmjUserTracks");
    need(bool(tracks.chooseLaneLaps), "trackCommandServices().chooseLaneLaps");

    const BrowserServices_S& browser = browserServices();
    need(bool(browser.selectTrack), "browserServices().selectTrack");
    need(bool(browser.askMarkName), "browserServices().askMarkName");
    need(bool(browser.chooseDragConditions), "browserServices().chooseDragConditions");
    need(bool(browser.chooseIgnoredLaps), "browserServices().chooseIgnoredLaps");
    need(bool(browser.chooseCompareSessions), "browserServices().chooseCompareSessions");
    need(bool(browser.webClientPresent), "browserServices().webClientPresent");
    need(bool(browser.userLoginEnabled), "browserServices().userLoginEnabled");
    need(bool(browser.lastUser), "browserServices().lastUser");
    need(bool(browser.runLoginDialog), "browserServices().runLoginDialog");
    need(bool(browser.runDashboard), "browserServices().runDashboard");
    need(bool(browser.uploadSession), "browserServices().uploadSession");

    need(getImageCodec(), "image codec (setImageCodec)");
    need(getUserProjectExport(), "user project export (setUserProjectExport)");
    need(getStartupWebClient(), "start-up web client (setStartupWebClient)");
    need(programServices().project.exporter, "project export (program.project.exporter)");
    need(getUserTrackNamer(), "user track namer (setUserTrackNamer)");

    for (const std::string& name : missing)
        writeDebugLog(L"[installProgramServices] missing service: " +
                      CString(plat::utf8ToWide(name).c_str()) + L"\n");
    return missing;
}
