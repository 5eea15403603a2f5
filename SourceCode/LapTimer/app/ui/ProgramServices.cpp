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
#include "FrameFileDialogs.h"
#include "FrameServices.h"
#include "LangString.h"
#include "MapLanguage.h"
#include "MapProjectExport.h"
#include "PDlgThread.h"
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

#include <memory>

namespace
{
// The progress window of a command that works on a thread of its own (a merge, an export).
class CCmdProgressWindow : public cmdProgress_V
{
public:
    CCmdProgressWindow() { m_window.hideCancel(); }
    void show(const CString& caption) override
    {
        m_window.setCaption(caption);
        m_window.show();
    }
    void setText(int line, const CString& text) override { m_window.setText(line, text); }
    void setPos(int position) override { m_window.setPosMax(position, 100); }
    bool isCancelled() override { return m_window.isCancelled(); }
    void close() override { m_window.close(); }

private:
    CPDlgThread m_window;
};
} // namespace

std::vector<std::string> installProgramServices(ProgramServices_S& program)
{
    // The project store cuts older projects' pictures into tiles through the toolkit's images,
    // which the project manager's open may already need; the photos read them too.
    program.imageCodec = &wxImageCodec();
    // The user project's GPS-file export entries reach the writers of the export layer.
    program.userProjectExport = &projectGpsExports();
    // The project commands' photos, KMZ package and HTML export, and the project and track
    // commands' progress window.
    program.project.exporter = &mapProjectExport();
    program.project.progress = [] { return std::make_unique<CCmdProgressWindow>(); };
    installAccountWindows(installWebService(program), program.browser);

    // The update check talks to the user through the progress message box.
    static CCheckDialogs checkDialogs;
    program.frame.checkWindows = &checkDialogs;
    // The serial logger behind the frame's device commands and the device watcher.
    program.frame.loggerLink = &serialLoggerLink();
    program.frame.loggerProbe = &serialLoggerLink();
    // "Edit Session..." cuts the current session with the re-analysis of the frame that runs it.
    program.frame.runCutSessionDialog = [](frameDialogHost_V& frame, SessList_S& session) {
        CDlgCutSession dlg(&session, &frame.sessionReanalysis(), frame.dataFolder(), frame.dialogParent());
        dlg.ShowModal();
    };
    // "Set inner / outer lanes..." picks its two laps in the lap selection dialog.
    program.trackCommands.chooseLaneLaps = [](frameDialogHost_V& frame, const std::vector<CString>& lines,
                                              std::vector<bool>& flags) {
        CSelectIgnoreDlg dlg(lines, flags, nullptr, frame.dialogParent());
        dlg.m_bSelectTwoLaps = true;
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.grid()->getCheckedList(flags);
        return true;
    };
    // Assisted-GPS data: the dialog of command 32850 and the download of "Config device...".
    program.frame.runAgpsDialog = [](frameDialogHost_V& frame, bool onDrive, const CString& driveRoot) {
        CAGPSDlg dlg(frame.dialogParent());
        dlg.m_bDriveMode = onDrive;
        dlg.m_strDrivePath = driveRoot;
        dlg.ShowModal();
    };
    program.frame.refreshDeviceAgps = [](const CString& firmware, const CString& model,
                                         const CString& drive) {
        AgpsDownloadServices_S services = webAgpsServices();
        services.updateSerial = [] { CAGPSDlg::updateSerialAgps(); };
        downloadAgpsForDevice(firmware, model, drive, services);
    };
    // The WiFi device window (32996), offered while the wireless service answers; its sessions
    // page hands the downloaded logs to the frame's import.
    program.frame.hasWlanInterface = [] { return CWlanManager::getInstance().isOpen(); };
    program.frame.runWiFiDeviceDialog = [](frameDialogHost_V& frame) {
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
    // The export and photo commands' file and folder choices.
    installFrameFileDialogs(program.frame);
    // "Manage user tracks..." of a rally session names its roadbook.
    installRoadbookNameDialog(program.trackCommands);

    installTrackDialogServices(program);
    // The session browser's web and report dialogs, after the track dialogs' own choices.
    installWebBrowserServices(program);
    installReportBrowserServices(program.browser);

    return checkProgramServices(program);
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

std::vector<std::string> checkProgramServices(const ProgramServices_S& program)
{
    std::vector<std::string> missing;
    auto need = [&missing](bool present, const char* name) {
        if (!present)
            missing.emplace_back(name);
    };
    const FrameServices_S& frame = program.frame;
    need(frame.webService, "frame.webService");
    need(frame.checkWindows, "frame.checkWindows");
    need(bool(frame.writeSessionKml), "frame.writeSessionKml");
    need(bool(frame.clock), "frame.clock");
    need(frame.loggerLink, "frame.loggerLink");
    need(frame.loggerProbe, "frame.loggerProbe");
    need(bool(frame.showDeviceError), "frame.showDeviceError");
    need(bool(frame.reportDeviceModel), "frame.reportDeviceModel");
    need(bool(frame.refreshDeviceAgps), "frame.refreshDeviceAgps");
    need(bool(frame.runAgpsDialog), "frame.runAgpsDialog");
    need(bool(frame.runWiFiDeviceDialog), "frame.runWiFiDeviceDialog");
    need(bool(frame.hasWlanInterface), "frame.hasWlanInterface");
    need(bool(frame.runCutSessionDialog), "frame.runCutSessionDialog");
    need(bool(frame.chooseTrackExportFile), "frame.chooseTrackExportFile");
    need(bool(frame.chooseHtmlExportFile), "frame.chooseHtmlExportFile");
    need(bool(frame.choosePhotoFolder), "frame.choosePhotoFolder");
    need(bool(frame.chooseKmzFile), "frame.chooseKmzFile");
    if (frame.webService)
    {
        need(frame.webService->hasWindow(kWebWindowLogin), "web service login window");
        need(frame.webService->hasWindow(kWebWindowDevOptions), "web service device options window");
        need(frame.webService->hasWindow(kWebWindowSessionSync), "web service session sync window");
        need(frame.webService->hasWindow(kWebWindowNews), "web service news window");
    }

    const TrackCommandServices_S& tracks = program.trackCommands;
    need(bool(tracks.inputRefCoordinate), "trackCommands.inputRefCoordinate");
    need(bool(tracks.refreshBeaconPage), "trackCommands.refreshBeaconPage");
    need(bool(tracks.reloadChartSession), "trackCommands.reloadChartSession");
    need(bool(tracks.manageUserTracks), "trackCommands.manageUserTracks");
    need(bool(tracks.editRoadbookName), "trackCommands.editRoadbookName");
    need(bool(tracks.exportBeaconToDevice), "trackCommands.exportBeaconToDevice");
    need(bool(tracks.runPmjUserTracks), "trackCommands.runPmjUserTracks");
    need(bool(tracks.chooseLaneLaps), "trackCommands.chooseLaneLaps");
    need(bool(tracks.nameUserTrack), "trackCommands.nameUserTrack");

    const BrowserServices_S& browser = program.browser;
    need(bool(browser.selectTrack), "browser.selectTrack");
    need(bool(browser.askMarkName), "browser.askMarkName");
    need(bool(browser.chooseDragConditions), "browser.chooseDragConditions");
    need(bool(browser.chooseIgnoredLaps), "browser.chooseIgnoredLaps");
    need(bool(browser.chooseCompareSessions), "browser.chooseCompareSessions");
    need(bool(browser.webClientPresent), "browser.webClientPresent");
    need(bool(browser.userLoginEnabled), "browser.userLoginEnabled");
    need(bool(browser.lastUser), "browser.lastUser");
    need(bool(browser.runLoginDialog), "browser.runLoginDialog");
    need(bool(browser.runDashboard), "browser.runDashboard");
    need(bool(browser.uploadSession), "browser.uploadSession");

    need(program.imageCodec, "imageCodec");
    need(program.userProjectExport, "userProjectExport");
    need(program.startupWebClient, "startupWebClient");
    need(program.project.exporter, "project export (program.project.exporter)");
    need(bool(program.project.progress), "project.progress");

    for (const std::string& name : missing)
        writeDebugLog(L"[installProgramServices] missing service: " +
                      CString(plat::utf8ToWide(name).c_str()) + L"\n");
    return missing;
}
