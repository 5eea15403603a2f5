#pragma once
// Every user option, one value under the options key of the current user's registry. No
// cache: each call opens the key, reads or writes one value and closes it again, so any
// thread sees what another wrote last.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <vector>

// One data-log criteria set of the serial loggers.
struct DataLogOption_S
{
    bool periodChecked = false;
    bool distanceChecked = false;
    bool speedChecked = false;
    int32_t period = 0;
    int32_t distance = 0;
    int32_t speed = 0;
};

class CRegistrySetting
{
public:
    static constexpr int kDataLogOptionCount = 10;

    // Application and display
    static CString g_GetAppVer();
    static void g_SetAppVer(const CString& value);
    static CString g_GetWorkspaceLocation();
    static void g_SetWorkspaceLocation(const CString& value);
    static WORD g_GetDisplayLanguage();
    static void g_SetDisplayLanguage(WORD value);
    static bool g_GetTrackMapDownloaded();
    static void g_SetTrackMapDownloaded(bool value);
    static bool g_GetAutoDownloadAGPS();
    static void g_SetAutoDownloadAGPS(bool value);
    static bool g_GetAutoUpdateFW();
    static void g_SetAutoUpdateFW(bool value);
    static int g_GetGoogleMapEngine();
    static void g_SetGoogleMapEngine(int value);
    static bool g_GetUseChinaGoogleMap();
    static void g_SetUseChinaGoogleMap(bool value);
    static int g_GetGridFontLevel();
    static void g_SetGridFontLevel(int value);
    // Base address (http or https) of the elevation tile service; empty: no terrain heights.
    static CString g_GetTerrainTileAddress();
    static void g_SetTerrainTileAddress(const CString& value);
    // Addresses (http or https) of the web site and the social page the menu opens; empty:
    // nothing is opened.
    static CString g_GetWebSiteAddress();
    static void g_SetWebSiteAddress(const CString& value);
    static CString g_GetSocialPageAddress();
    static void g_SetSocialPageAddress(const CString& value);
    // The web service: its base address (https, no trailing slash), the download storage's base
    // address and a file of trusted authorities for both (empty: the system's). An empty address
    // means offline: nothing is sent to it. The client id, secret and fixed State identify this
    // program to the service; they are settings so they can change without a new build, and
    // none of them is ever logged.
    static CString g_GetWebServiceUrl();
    static void g_SetWebServiceUrl(const CString& value);
    static CString g_GetWebStorageUrl();
    static void g_SetWebStorageUrl(const CString& value);
    static CString g_GetWebCaFile();
    static void g_SetWebCaFile(const CString& value);
    static int g_GetWebClientId();
    static void g_SetWebClientId(int value);
    static CString g_GetWebClientSecret();
    static void g_SetWebClientSecret(const CString& value);
    static CString g_GetWebFixedState();
    static void g_SetWebFixedState(const CString& value);
    // The login password of the assisted-GPS file server (the loggers' published one by
    // default); never logged.
    static CString g_GetAgpsFtpPassword();
    static void g_SetAgpsFtpPassword(const CString& value);

    // Units and time
    static int g_GetDistanceUnit();
    static void g_SetDistanceUnit(int value);
    static int g_GetLatLongUnit();
    static void g_SetLatLongUnit(int value);
    static int g_GetWeightUnit();
    static void g_SetWeightUnit(int value);
    static int g_GetHeightUnit();
    static void g_SetHeightUnit(int value);
    static CString g_GetPresetDispTimeZone();
    static void g_SetPresetDispTimeZone(const CString& value);
    static int g_GetDaylightSaving();
    static void g_SetDaylightSaving(int value);
    // The computer's own zone when none is stored.
    static CString g_GetPresetScheduleTimeZone();
    static void g_SetPresetScheduleTimeZone(const CString& value);
    static bool g_GetScheduleDaylightSaving();
    static void g_SetScheduleDaylightSaving(bool value);
    // Display bias in minutes (UTC = local time + bias) from the time-zone database.
    static int g_GetDispTimeZoneBias();

    // Serial logger and import
    // The WiFi loggers: their access point's address and port, the folder every file of the
    // protocol passes through (empty: "Lapmira" in the local application data), and the
    // longest waits in milliseconds for a connect, a reply and an upload's completion (plus 1 s
    // per 64 KiB of the file).
    static CString g_GetWifiHost();
    static void g_SetWifiHost(const CString& value);
    static int g_GetWifiPort();
    static void g_SetWifiPort(int value);
    static CString g_GetWifiWorkFolder();
    static void g_SetWifiWorkFolder(const CString& value);
    static int g_GetWifiConnectWaitMs();
    static void g_SetWifiConnectWaitMs(int value);
    static int g_GetWifiReplyWaitMs();
    static void g_SetWifiReplyWaitMs(int value);
    static int g_GetWifiUploadWaitMs();
    static void g_SetWifiUploadWaitMs(int value);
    static int g_GetGPSComPort();
    static void g_SetGPSComPort(int value);
    static bool g_GetGPSAutoScan();
    static void g_SetGPSAutoScan(bool value);
    static int g_GetGPSLogMode();
    static void g_SetGPSLogMode(int value);
    static int g_GetSeparateTrackMinute();
    static void g_SetSeparateTrackMinute(int value);
    // The shared array of ten entries, refilled from the registry on every call.
    static std::vector<DataLogOption_S>* g_GetGPSLogOptions();
    static void g_SetGPSLogOptions(const std::vector<DataLogOption_S>* options);

    // Charts and views
    static bool g_GetShowGForce();
    static void g_SetShowGForce(bool value);
    static int g_GetShowGForceTime();
    static void g_SetShowGForceTime(int value);
    static bool g_GetShowGDistribution();
    static void g_SetShowGDistribution(bool value);
    static bool g_GetShowTrackMap();
    static void g_SetShowTrackMap(bool value);
    static bool g_GetShowBrakeLine();
    static void g_SetShowBrakeLine(bool value);
    static bool g_GetReplayModeFixMap();
    static void g_SetReplayModeFixMap(bool value);
    static bool g_GetChartTimeBased(bool drag);
    static void g_SetChartTimeBased(bool drag, bool value);
    static void g_GetChartType(bool drag, std::vector<CString>* channels);
    static void g_SetChartType(bool drag, const std::vector<CString>* channels);
    static int g_GetAnalysisDistDevide();
    static void g_SetAnalysisDistDevide(int value);
    static bool g_GetAxisRefLine();
    static void g_SetAxisRefLine(bool value);

    // Session list grid
    static CString g_GetGridTableColumnWidth();
    static void g_SetGridTableColumnWidth(const CString& value);
    static CString g_GetGridTableDragColumnWidth();
    static void g_SetGridTableDragColumnWidth(const CString& value);
    static CString g_GetGridTableDataLogColumnWidth();
    static void g_SetGridTableDataLogColumnWidth(const CString& value);
    static CString g_GetGridTableRallyColumnWidth();
    static void g_SetGridTableRallyColumnWidth(const CString& value);
    static CString g_GetGridTableColumnOrder();
    static void g_SetGridTableColumnOrder(const CString& value);
    static CString g_GetGridTableDragColumnOrder();
    static void g_SetGridTableDragColumnOrder(const CString& value);
    static CString g_GetGridTableDataLogColumnOrder();
    static void g_SetGridTableDataLogColumnOrder(const CString& value);
    static CString g_GetGridTableRallyColumnOrder();
    static void g_SetGridTableRallyColumnOrder(const CString& value);
    static int g_GetGridTableSortedColumn(bool& ascending);
    static void g_SetGridTableSortedColumn(int column, bool ascending);
    static int g_GetGridTableDragSortedColumn(bool& ascending);
    static void g_SetGridTableDragSortedColumn(int column, bool ascending);
    static int g_GetGridTableDataLogSortedColumn(bool& ascending);
    static void g_SetGridTableDataLogSortedColumn(int column, bool ascending);
    static int g_GetGridTableRallySortedColumn(bool& ascending);
    static void g_SetGridTableRallySortedColumn(int column, bool ascending);

    // Drag types kept from older data
    static int g_GetDragRacingTypeNum();
    static CString g_GetDragRacingType(int n);

    // "ProductName (CurrentVersion)" of the operating system, for the usage report.
    static CString g_GetOSVersionText();

    // True exactly when the display language last read or set is Estonian (1061).
    static bool isEstonianLanguage();

    // Where the option store's diagnostic lines go (the debug log, once the shell installs it).

};
