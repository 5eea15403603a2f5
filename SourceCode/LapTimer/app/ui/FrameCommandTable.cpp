#include "FrameCommandTable.h"

#include "FrameCommands.h"
#include "MainFrame.h"

#include <wx/accel.h>

#include <iterator>

namespace
{
enum Popup_E
{
    kNoMenu = -1,
    kFile = 0,
    kBeacon,
    kTools,
    kPmj,
    kHelp,
    kUpdate,
};

const wchar_t* const kPopupTitles[] = {L"&File", L"&Beacon", L"&Tools", L"PMJ", L"&Help", L"Update"};

#define ROW(id, text, popup, handler)                                                                        \
    {                                                                                                        \
        id, text, popup, &CMainFrame::handler, nullptr, L## #handler                                         \
    }
#define ROW_IF(id, text, popup, handler, rule)                                                               \
    {                                                                                                        \
        id, text, popup, &CMainFrame::handler, &CMainFrame::rule, L## #handler                               \
    }
#define APP_ROW(id, text, popup)                                                                             \
    {                                                                                                        \
        id, text, popup, nullptr, nullptr, L""                                                               \
    }

// Menu order is table order within each popup. The commands in no menu are still bound: other
// code and the tests reach them by id.
const FrameCommand_S kCommands[] = {
    ROW_IF(kCmdReadDeviceData, L"Read data from device...", kFile, OnReadDeviceData, canReadDeviceData),
    ROW(kCmdImportSessions, L"Import sessions...", kFile, OnImportSessions),
    ROW(kCmdExportSessions, L"Export sessions...", kFile, OnExportSessions),
    ROW_IF(kCmdEditSession, L"Edit Session...", kFile, OnEditSession, hasCurrentSession),
    ROW_IF(kCmdViewInGoogleEarth, L"View in Google Earth...", kFile, OnViewInGoogleEarth, hasCurrentSession),
    ROW(kCmdScreenCapture, L"Screen Capture...", kFile, OnScreenCapture),
    ROW(kCmdScreenCaptureInverse, L"Screen Capture -- Color Inverse...", kFile, OnScreenCaptureInverse),
    ROW(kCmdAppExit, L"E&xit", kFile, OnAppExit),

    ROW_IF(kCmdBeaconImport, L"Import track...", kBeacon, OnBeaconImport, canEditTrackBeacons),
    ROW_IF(kCmdBeaconExport, L"Export track...", kBeacon, OnBeaconExport, canEditTrackBeacons),
    ROW_IF(kCmdBeaconExportToDevice, L"Export track to device...", kBeacon, OnBeaconExportToDevice,
           canExportTrackToDevice),
    ROW_IF(kCmdDeleteAllBeacons, L"Delete all beacons", kBeacon, OnDeleteAllBeacons, canEditTrackBeacons),
    ROW_IF(kCmdSetRefCoordinate, L"Set reference coordinate...", kBeacon, OnSetRefCoordinate, canSetRefCoordinate),
    ROW_IF(kCmdManageUserTracks, L"Manage user tracks...", kBeacon, OnManageUserTracks, canEditTrackBeacons),
    ROW_IF(kCmdSetInnerOuterLanes, L"Set inner / outer lanes...", kBeacon, OnSetInnerOuterLanes, canEditLanes),
    ROW_IF(kCmdDeleteInnerOuterLanes, L"Delete inner / outer lanes...", kBeacon, OnDeleteInnerOuterLanes,
           canEditLanes),
    ROW_IF(kCmdRecoverOfficialBeacon, L"Recover official beacon", kBeacon, OnRecoverOfficialBeacon,
           canRecoverOfficialBeacon),

    ROW(kCmdOptions, L"&Options...", kTools, OnOptions),
    ROW(kCmdConfigDevice, L"Config device...", kTools, OnConfigDevice),
    ROW_IF(kCmdWiFiDevice, L"Kelvra Wi-Fi Device", kTools, OnWiFiDevice, hasWlanInterface),

    ROW_IF(kCmdLogin, L"Login", kPmj, OnLogin, canLogin),
    ROW_IF(kCmdLogout, L"Logout", kPmj, OnLogout, isLoggedIn),
    ROW_IF(kCmdDownloadAllSessions, L"Download all sessions...", kPmj, OnDownloadAllSessions, isLoggedIn),
    ROW_IF(kCmdPmjUserTracks, L"PMJ user tracks...", kPmj, OnPmjUserTracks, canOpenPmjUserTracks),
    ROW(kCmdGoSocialPage, L"Go Facebook...", kPmj, OnGoSocialPage),
    ROW(kCmdNews, L"News...", kPmj, OnNews),

    APP_ROW(kCmdUsersManual, L"Users &Manual", kHelp),
    APP_ROW(kCmdAppAbout, L"About...", kHelp),
    ROW(kCmdTermsAndPrivacy, L"Terms and privacy", kHelp, OnTermsAndPrivacy),

    ROW(kCmdUpdateApplication, L"Update Lapmira...", kUpdate, OnUpdateApplication),
    ROW(kCmdUpdateTrackMaps, L"Update Track Maps...", kUpdate, OnUpdateTrackMaps),
    ROW(kCmdUpdateDeviceFirmware, L"Update device firmware...", kUpdate, OnUpdateDeviceFirmware),
    ROW(kCmdUpdateDeviceTracks, L"Update device tracks...", kUpdate, OnUpdateDeviceTracks),

    // Never offered in a menu.
    ROW(kCmdClearDeviceData, nullptr, kNoMenu, OnClearDeviceData),
    ROW(kCmdDownloadAgps, nullptr, kNoMenu, OnDownloadAgps),
    ROW(kCmdReset2700mZ, nullptr, kNoMenu, OnReset2700mZ),
    ROW(kCmdCheckUpdate, nullptr, kNoMenu, OnCheckUpdate),
    ROW(kCmdGoWebSite, nullptr, kNoMenu, OnGoWebSite),
    ROW(kCmdConfigGps, nullptr, kNoMenu, OnConfigGps),
    ROW(kCmdNoOp32775, nullptr, kNoMenu, OnCmd32775),
    ROW(kCmdUserLabel, nullptr, kNoMenu, OnCmd1351),
    ROW(kCmdUserCombo, nullptr, kNoMenu, OnCmd1352),
    ROW(kCmdDebugDumpHotKey, nullptr, kNoMenu, OnHotKey),
};

#undef ROW
#undef APP_ROW

const FrameAccel_S kAccelerators[] = {
    {wxACCEL_CTRL, 'P', kCmdScreenCapture},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'P', kCmdScreenCaptureInverse},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'D', kCmdDebugDumpHotKey},
};
} // namespace

const FrameCommand_S* frameCommandTable(size_t& count)
{
    count = std::size(kCommands);
    return kCommands;
}

const FrameCommand_S* findFrameCommand(int id)
{
    for (const FrameCommand_S& c : kCommands)
    {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const wchar_t* const* framePopupTitles(size_t& count)
{
    count = std::size(kPopupTitles);
    return kPopupTitles;
}

namespace
{
const int kMenuIdLimit = 0x7fff;
const int kMenuIdShift = 0x7000;
} // namespace

int frameMenuItemId(int programId)
{
    return programId >= kMenuIdLimit ? programId - kMenuIdShift : programId;
}

int frameProgramId(int menuItemId)
{
    for (const FrameCommand_S& c : kCommands)
    {
        if (frameMenuItemId(c.id) == menuItemId)
            return c.id;
    }
    return menuItemId;
}

const FrameAccel_S* frameAccelerators(size_t& count)
{
    count = std::size(kAccelerators);
    return kAccelerators;
}
