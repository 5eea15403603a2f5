#pragma once
// The numbers the main frame is reached by: menu commands and accelerators (the program's ids),
// the frame messages that threads post to it and the frame timers.

enum FrameCommandId_E : int
{
    kCmdDebugDumpHotKey = 3000,
    kCmdUserLabel = 1351,
    kCmdUserCombo = 1352,
    kCmdNoOp32775 = 32775,
    kCmdClearDeviceData = 32776,
    kCmdConfigGps = 32777,
    kCmdReadDeviceData = 32778,
    kCmdExportSessions = 32779,
    kCmdOptions = 32774,
    kCmdUsersManual = 32785,
    kCmdBeaconImport = 32795,
    kCmdBeaconExport = 32796,
    kCmdImportSessions = 32797,
    kCmdSetRefCoordinate = 32804,
    kCmdViewInGoogleEarth = 32809,
    kCmdScreenCapture = 32813,
    kCmdScreenCaptureInverse = 32841,
    kCmdReset2700mZ = 32847,
    kCmdDownloadAgps = 32850,
    kCmdBeaconExportToDevice = 32889,
    kCmdCheckUpdate = 32919,
    kCmdRecoverOfficialBeacon = 32937,
    kCmdManageUserTracks = 32938,
    kCmdNews = 32947,
    kCmdLogin = 32958,
    kCmdLogout = 32959,
    kCmdConfigDevice = 32963,
    kCmdUpdateTrackMaps = 32974,
    kCmdDeleteAllBeacons = 32986,
    kCmdSetInnerOuterLanes = 32987,
    kCmdDeleteInnerOuterLanes = 32988,
    kCmdTermsAndPrivacy = 32985,
    kCmdGoWebSite = 32989,
    kCmdGoSocialPage = 32990,
    kCmdEditSession = 32991,
    kCmdUpdateApplication = 32992,
    kCmdUpdateDeviceTracks = 32993,
    kCmdUpdateDeviceFirmware = 32994,
    kCmdPmjUserTracks = 32995,
    kCmdWiFiDevice = 32996,
    kCmdDownloadAllSessions = 32997,
    // The map page and photo export's commands take 33600 to 33619.
    kCmdExportTracks = 33600,
    kCmdTrackMap = 33602,
    kCmdExportTracksHtml = 33603,
    kCmdAddPhotosFromFolder = 33617,
    kCmdExportKmz = 33618,
    kCmdViewProjectInGoogleEarth = 33619,
    // Handled by the application object, not the frame.
    kCmdAppAbout = 57664,
    kCmdAppExit = 57665,
};

// The string-table numbers of the menu bar's popup titles. A menu item's text is the string of
// its command's own number.
enum MenuTitleString_E : int
{
    kMenuTitleFile = 32760,
    kMenuTitleBeacon = 32761,
    kMenuTitleTools = 32762,
    kMenuTitlePmj = 32763,
    kMenuTitleHelp = 32764,
    kMenuTitleUpdate = 32765,
};

// Frame messages: posted from any thread, handled on the GUI thread in the order posted.
enum FrameMessage_E : unsigned
{
    kMsgRefreshSessionGrid = 1124,
    kMsgRefreshViews = 1125,
    kMsgQuitRequest = 1224,
};

enum FrameTimer_E : int
{
    kTimerImport = 1,
    kTimerAutoUpdate = 2,
    kTimerTrackImages = 3,
    kTimerDbConvert = 4,
    kTimerBatch = 5,
    kTimerGoogleEarth = 6,
};

// The pages of the lap main page's right-hand book, by index.
enum LapMainPageIndex_E : int
{
    kPageRecordList = 0,
    kPageDevice = 1,
    kPageCharts = 2,
    kPageAnalysis = 3,
    kPageBeacon = 4,
    kPageCount = 5,
};
