/*
 * Holds constant rows that tie a command number to its popup, handler and enable rule, along with
 * the popup titles and the keyboard accelerators, and answers lookups over them. Callers get
 * pointers into static arrays together with a count, so nothing is to be freed. A row's popup
 * number is also the index of its title, so rows and titles depend on one shared order. Two
 * further functions convert between program ids and the smaller ids menu items carry; the way back
 * searches the same command rows.
 */
#include "FrameCommandTable.h"

#include "FrameCommands.h"
#include "MainFrame.h"

#include <wx/accel.h>

#include <iterator>

namespace
{
// The values index kPopupTitleIds, so a popup added here needs its title at the same position
// there. kNoMenu has to stay negative: the row macros test popup < 0 to give such a command the
// text number 0.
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

// The popups' titles in the string tables, in menu order.
const int kPopupTitleIds[] = {kMenuTitleFile, kMenuTitleBeacon, kMenuTitleTools,
                              kMenuTitlePmj,  kMenuTitleHelp,   kMenuTitleUpdate};

// A menu item's text is the string of its command's own number.
#define ROW(id, popup, handler)                                                                              \
    {                                                                                                        \
        id, popup < 0 ? 0 : id, popup, &CMainFrame::handler, nullptr, L## #handler                           \
    }
// ROW with an enable rule. ROW_IF(kCmdLogin, kPmj, OnLogin, canLogin) becomes {kCmdLogin,
// kCmdLogin, 3, &CMainFrame::OnLogin, &CMainFrame::canLogin, L"OnLogin"}, so the name column
// follows the method's spelling by itself.
#define ROW_IF(id, popup, handler, rule)                                                                     \
    {                                                                                                        \
        id, popup < 0 ? 0 : id, popup, &CMainFrame::handler, &CMainFrame::rule, L## #handler                 \
    }
// The handler is null here, so code that walks the table has to test it before binding or calling.
// There is no popup test either: the text number is set to the id whatever popup is given.
#define APP_ROW(id, popup)                                                                                   \
    {                                                                                                        \
        id, id, popup, nullptr, nullptr, L""                                                                  \
    }

// Menu order is table order within each popup. The commands in no menu are still bound: other
// code and the tests reach them by id.
const FrameCommand_S kCommands[] = {
    ROW_IF(kCmdReadDeviceData, kFile, OnReadDeviceData, canReadDeviceData),
    // The serial logger's own settings (its port among them) sit with its read command, away
    // from Tools > "Config device...", which asks whichever device is attached.
    ROW(kCmdConfigGps, kFile, OnConfigGps),
    ROW(kCmdImportSessions, kFile, OnImportSessions),
    ROW(kCmdExportSessions, kFile, OnExportSessions),
    ROW_IF(kCmdEditSession, kFile, OnEditSession, hasCurrentSession),
    ROW_IF(kCmdViewInGoogleEarth, kFile, OnViewInGoogleEarth, hasCurrentSession),
    ROW(kCmdScreenCapture, kFile, OnScreenCapture),
    ROW(kCmdScreenCaptureInverse, kFile, OnScreenCaptureInverse),
    ROW(kCmdAppExit, kFile, OnAppExit),

    ROW_IF(kCmdBeaconImport, kBeacon, OnBeaconImport, canEditTrackBeacons),
    ROW_IF(kCmdBeaconExport, kBeacon, OnBeaconExport, canEditTrackBeacons),
    ROW_IF(kCmdBeaconExportToDevice, kBeacon, OnBeaconExportToDevice, canExportTrackToDevice),
    ROW_IF(kCmdDeleteAllBeacons, kBeacon, OnDeleteAllBeacons, canEditTrackBeacons),
    ROW_IF(kCmdSetRefCoordinate, kBeacon, OnSetRefCoordinate, canSetRefCoordinate),
    ROW_IF(kCmdManageUserTracks, kBeacon, OnManageUserTracks, canEditTrackBeacons),
    ROW_IF(kCmdSetInnerOuterLanes, kBeacon, OnSetInnerOuterLanes, canEditLanes),
    ROW_IF(kCmdDeleteInnerOuterLanes, kBeacon, OnDeleteInnerOuterLanes, canEditLanes),
    ROW_IF(kCmdRecoverOfficialBeacon, kBeacon, OnRecoverOfficialBeacon, canRecoverOfficialBeacon),

    ROW(kCmdOptions, kTools, OnOptions),
    ROW(kCmdConfigDevice, kTools, OnConfigDevice),
    ROW_IF(kCmdWiFiDevice, kTools, OnWiFiDevice, hasWlanInterface),
    ROW_IF(kCmdExportTracks, kTools, OnExportTracks, canExportTracks),
    ROW_IF(kCmdTrackMap, kTools, OnTrackMap, canExportTracks),
    ROW_IF(kCmdExportTracksHtml, kTools, OnExportTracksHtml, canExportTracks),
    ROW(kCmdAddPhotosFromFolder, kTools, OnAddPhotosFromFolder),
    ROW_IF(kCmdExportKmz, kTools, OnExportKmz, hasPhotoOrTrack),
    ROW_IF(kCmdViewProjectInGoogleEarth, kTools, OnViewProjectInGoogleEarth, hasPhotoOrTrack),

    ROW_IF(kCmdLogin, kPmj, OnLogin, canLogin),
    ROW_IF(kCmdLogout, kPmj, OnLogout, isLoggedIn),
    ROW_IF(kCmdDownloadAllSessions, kPmj, OnDownloadAllSessions, canDownloadAllSessions),
    ROW_IF(kCmdPmjUserTracks, kPmj, OnPmjUserTracks, canOpenPmjUserTracks),
    ROW(kCmdGoSocialPage, kPmj, OnGoSocialPage),
    ROW_IF(kCmdNews, kPmj, OnNews, canShowNews),

    APP_ROW(kCmdUsersManual, kHelp),
    APP_ROW(kCmdAppAbout, kHelp),
    ROW(kCmdTermsAndPrivacy, kHelp, OnTermsAndPrivacy),

    ROW_IF(kCmdUpdateApplication, kUpdate, OnUpdateApplication, canUpdateApplication),
    ROW_IF(kCmdUpdateTrackMaps, kUpdate, OnUpdateTrackMaps, canUpdateTrackMaps),
    ROW_IF(kCmdUpdateDeviceFirmware, kUpdate, OnUpdateDeviceFirmware, canUpdateDeviceFirmware),
    ROW_IF(kCmdUpdateDeviceTracks, kUpdate, OnUpdateDeviceTracks, canUpdateDeviceTracks),

    // Never offered in a menu.
    ROW(kCmdClearDeviceData, kNoMenu, OnClearDeviceData),
    ROW(kCmdDownloadAgps, kNoMenu, OnDownloadAgps),
    ROW(kCmdReset2700mZ, kNoMenu, OnReset2700mZ),
    ROW(kCmdCheckUpdate, kNoMenu, OnCheckUpdate),
    ROW(kCmdGoWebSite, kNoMenu, OnGoWebSite),
    ROW(kCmdNoOp32775, kNoMenu, OnCmd32775),
    ROW(kCmdUserLabel, kNoMenu, OnCmd1351),
    ROW(kCmdUserCombo, kNoMenu, OnCmd1352),
    ROW_IF(kCmdDebugDumpHotKey, kNoMenu, OnHotKey, canOpenDevOptions),
};

#undef ROW
#undef ROW_IF
#undef APP_ROW

// The two P entries differ in the Shift flag alone. An id here is a program id, so its handler and
// enable rule come from its row in kCommands, even when the command has no menu item.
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

// Searches by program id. An id taken from a menu event goes through frameProgramId first, or a
// command with a shifted id is not found. An unknown id gives null.
const FrameCommand_S* findFrameCommand(int id)
{
    for (const FrameCommand_S& c : kCommands)
    {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const int* framePopupTitleIds(size_t& count)
{
    count = std::size(kPopupTitleIds);
    return kPopupTitleIds;
}

namespace
{
// Ids from this value up do not fit a menu item and are moved down by kMenuIdShift.
const int kMenuIdLimit = 0x7fff;
const int kMenuIdShift = 0x7000;
} // namespace

// With the limit 0x7fff and the shift 0x7000, 0x7ffe stays as it is, 0x7fff becomes 0x0fff and
// 0x8003 becomes 0x1003.
int frameMenuItemId(int programId)
{
    return programId >= kMenuIdLimit ? programId - kMenuIdShift : programId;
}

// The shift is not simply added back, because a small item id may be a program id that was never
// shifted. Each row's id is converted forwards and compared instead. The first match wins, so a
// new command's id must not equal the shifted id of another. An id that matches no row is returned
// unchanged.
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
