#include "ProgramServices.h"

#include "AccountWindows.h"
#include "AppStartup.h"
#include "AGPSDlg.h"
#include "AppStartup.h"
#include "CheckDialogs.h"
#include "DlgCutSession.h"
#include "DlgRoadbooName.h"
#include "DlgWiFiConnect.h"
#include "DlgWiFiSession.h"
#include "FrameServices.h"
#include "LangString.h"
#include "MainFrame.h"
#include "MapLanguage.h"
#include "MapProjectExport.h"
#include "ProjectExports.h"
#include "SelIgnoreGridListWnd.h"
#include "SelectIgnoreDlg.h"
#include "SerialLoggerLink.h"
#include "StorePath.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "TcpSocketConnect.h"
#include "TrackCommandUi.h"
#include "TrackDialogServices.h"
#include "WebServiceImpl.h"
#include "hxlImageCodecWx.h"

#include <wx/app.h>

void installProgramServices()
{
    // The project store cuts older projects' pictures into tiles through the toolkit's images,
    // which the project manager's open may already need.
    installWxImageCodec();
    // The user project's GPS-file export entries reach the writers of the export layer.
    installProjectExports();
    // The project commands' photos, KMZ package and HTML export, and the user's language for the
    // map pages.
    installMapProjectExport();
    setMapUiLanguageProvider([] { return static_cast<int>(getUserDefaultUiLanguage()); });
    installAccountWindows(installWebService());

    // The update check talks to the user through the progress message box.
    static CCheckDialogs checkDialogs;
    frameServices().checkWindows = &checkDialogs;
    // The serial logger behind the frame's device commands and the device watcher.
    frameServices().loggerLink = &serialLoggerLink();
    frameServices().loggerProbe = &serialLoggerLink();
    // "Edit Session..." cuts the current session with the frame's own re-analysis. The frame is
    // taken at each use: the service outlives it.
    frameServices().runCutSessionDialog = [](SessList_S& session) {
        CMainFrame* frame = runningMainFrame();
        if (!frame || frame->IsBeingDeleted())
            return;
        CDlgCutSession dlg(&session, &frame->sessionReanalysis(), frame->dataFolder(), frame);
        dlg.ShowModal();
    };
    // "Set inner / outer lanes..." picks its two laps in the lap selection dialog.
    trackCommandServices().chooseLaneLaps = [](const std::vector<CString>& lines, std::vector<bool>& flags) {
        CSelectIgnoreDlg dlg(lines, flags, nullptr, wxTheApp->GetTopWindow());
        dlg.m_bSelectTwoLaps = true;
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.grid()->getCheckedList(flags);
        return true;
    };
    // Assisted-GPS data: the dialog of command 32850 and the download of "Config device...".
    frameServices().runAgpsDialog = [](bool onDrive, const CString& driveRoot) {
        CAGPSDlg dlg(wxTheApp->GetTopWindow());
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
    frameServices().runWiFiDeviceDialog = [] {
        CMainFrame* frame = runningMainFrame();
        if (!frame || frame->IsBeingDeleted())
            return;
        struct FrameImport : wifiSessionImport_V
        {
            CMainFrame* frame;
            void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                              const std::vector<CString>* drivers, const std::vector<CString>* descs) override
            {
                frame->deviceImport().startReadLog(deviceType, raceType, files, drivers, descs);
            }
        } importer;
        importer.frame = frame;
        CDlgWiFiConnect dlg(frame, CWlanManager::getInstance(), CTcpSocketConnect::getInstance(), &importer,
                            joinPath(frame->dataFolder(), L"maps/bcns"));
        dlg.ShowModal();
    };
    // "Manage user tracks..." of a rally session names its roadbook.
    installRoadbookNameDialog();

    installTrackDialogServices();
}
