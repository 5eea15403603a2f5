#include "RegistrySetting.h"

#include "KmlIconOptions.h"
#include "MapPageOptions.h"

#include "Platform/registry/MachineKeys.h"
#include "DebugLog.h"
#include "Registry.h"
#include "TimeZoneList.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
const wchar_t* const kOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";
const wchar_t* const kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;
constexpr WORD kEstonian = 1061;

std::atomic<bool> g_bEstonian{false};

// A stored value as the option getters see it: absent, or present with a usable type or not.
enum class Stored
{
    Missing,
    Usable,
    Unusable,
};

// Whether a value the wrapper did not load (a type it skips, an over-long text) is there at all:
// such a value reads as 0 or empty, never as the default.
bool presentInStore(const wchar_t* key, const wchar_t* name)
{
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    const bool present = RegQueryValueExW(k, name, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    return present;
}

struct Reading
{
    Stored state = Stored::Missing;
    int type = 0;
    CString text;
    int integer = 0;
};

Reading readValue(const wchar_t* name, const wchar_t* key = kOptionsKey)
{
    Reading r;
    CRegistry reg(0);
    const bool opened = reg.open(key, HKEY_CURRENT_USER, kAccess);
    CRegEntry& entry = reg[name];
    if (!entry.exists())
    {
        if (opened && presentInStore(key, name))
            r.state = Stored::Unusable;
        return r;
    }
    r.type = entry.type();
    r.text = entry.getString();
    r.integer = static_cast<int>(entry);
    r.state =
        (r.type == REG_SZ || r.type == REG_BINARY || r.type == REG_DWORD) ? Stored::Usable : Stored::Unusable;
    return r;
}

CString readText(const wchar_t* name, const wchar_t* fallback = L"")
{
    const Reading r = readValue(name);
    // Any stored type has a text form; only a value that is not there at all takes the default.
    return r.state == Stored::Missing ? CString(fallback) : r.text;
}

int readInt(const wchar_t* name, int fallback = 0)
{
    const Reading r = readValue(name);
    if (r.state == Stored::Missing)
        return fallback;
    return r.state == Stored::Usable ? r.integer : 0;
}

bool readFlag(const wchar_t* name, bool fallback = false)
{
    const Reading r = readValue(name);
    if (r.state == Stored::Missing)
        return fallback;
    return r.state == Stored::Usable && r.integer != 0;
}

bool readExactFlag(const wchar_t* name, bool fallback = false)
{
    const Reading r = readValue(name);
    if (r.state == Stored::Missing)
        return fallback;
    return r.state == Stored::Usable && r.integer == 1;
}

void writeText(const wchar_t* name, const CString& value, const wchar_t* key = kOptionsKey)
{
    CRegistry reg(CRegistry::kCreateKey);
    reg.open(key, HKEY_CURRENT_USER, kAccess);
    reg[name].setString(value);
}

void writeInt(const wchar_t* name, int value, const wchar_t* key = kOptionsKey)
{
    CString text;
    text.Format(L"%d", value);
    writeText(name, text, key);
}

void writeFlag(const wchar_t* name, bool value)
{
    writeInt(name, value ? 1 : 0);
}

int readSortedColumn(const wchar_t* column, const wchar_t* asc, bool& ascending)
{
    ascending = readFlag(asc, false);
    return readInt(column, 4);
}

void writeSortedColumn(const wchar_t* column, const wchar_t* asc, int value, bool ascending)
{
    writeInt(column, value);
    writeFlag(asc, ascending);
}

const DataLogOption_S kDataLogDefaults[CRegistrySetting::kDataLogOptionCount] = {
    {true, false, false, 1, 0, 0},  {true, true, false, 5, 10, 0}, {true, true, false, 5, 10, 0},
    {true, false, false, 1, 0, 0},  {true, false, false, 3, 0, 0}, {true, false, false, 1, 0, 0},
    {true, false, false, 5, 0, 0},  {true, false, false, 1, 0, 0}, {true, false, false, 5, 0, 0},
    {false, false, false, 0, 0, 0},
};

CString dataLogKey(int n)
{
    CString key;
    key.Format(L"%s\\GPSLogOptions\\%d", kOptionsKey, n);
    return key;
}

} // namespace

// Application and display

CString CRegistrySetting::g_GetAppVer()
{
    return readText(L"AppVer");
}
void CRegistrySetting::g_SetAppVer(const CString& value)
{
    writeText(L"AppVer", value);
}
CString CRegistrySetting::g_GetWorkspaceLocation()
{
    return readText(L"Fitmira_Workspace_Location");
}
void CRegistrySetting::g_SetWorkspaceLocation(const CString& value)
{
    writeText(L"Fitmira_Workspace_Location", value);
}

WORD CRegistrySetting::g_GetDisplayLanguage()
{
    const WORD language = static_cast<WORD>(readInt(L"DisplayLanguage"));
    g_bEstonian = language == kEstonian;
    return language;
}

void CRegistrySetting::g_SetDisplayLanguage(WORD value)
{
    g_bEstonian = value == kEstonian;
    writeInt(L"DisplayLanguage", value);
}

bool CRegistrySetting::g_GetTrackMapDownloaded()
{
    return readExactFlag(L"TrackMapDownloaded");
}
void CRegistrySetting::g_SetTrackMapDownloaded(bool value)
{
    writeFlag(L"TrackMapDownloaded", value);
}
bool CRegistrySetting::g_GetAutoDownloadAGPS()
{
    return readFlag(L"AutoDownloadAGPS");
}
void CRegistrySetting::g_SetAutoDownloadAGPS(bool value)
{
    writeFlag(L"AutoDownloadAGPS", value);
}
bool CRegistrySetting::g_GetAutoUpdateFW()
{
    return readFlag(L"AutoUpdateFW", true);
}
void CRegistrySetting::g_SetAutoUpdateFW(bool value)
{
    writeFlag(L"AutoUpdateFW", value);
}
int CRegistrySetting::g_GetGoogleMapEngine()
{
    return readInt(L"GoogleMapEngine");
}
void CRegistrySetting::g_SetGoogleMapEngine(int value)
{
    writeInt(L"GoogleMapEngine", value);
}
bool CRegistrySetting::g_GetUseChinaGoogleMap()
{
    return readFlag(L"UseChinaGoogleMap");
}
void CRegistrySetting::g_SetUseChinaGoogleMap(bool value)
{
    writeFlag(L"UseChinaGoogleMap", value);
}
int CRegistrySetting::g_GetGridFontLevel()
{
    return readInt(L"GridFontLevel");
}
void CRegistrySetting::g_SetGridFontLevel(int value)
{
    writeInt(L"GridFontLevel", value);
}

CString g_GetKmlWayPointIcon()
{
    return readText(L"KmlWayPointIcon", L"http://maps.google.com/mapfiles/kml/shapes/placemark_square.png");
}
void g_SetKmlWayPointIcon(const CString& value)
{
    writeText(L"KmlWayPointIcon", value);
}
CString g_GetKmlTimeStampIcon()
{
    return readText(L"KmlTimeStampIcon", L"http://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png");
}
void g_SetKmlTimeStampIcon(const CString& value)
{
    writeText(L"KmlTimeStampIcon", value);
}
CString g_GetMapLibraryUrl()
{
    return readText(L"MapLibraryUrl");
}
void g_SetMapLibraryUrl(const CString& value)
{
    writeText(L"MapLibraryUrl", value);
}
CString g_GetMapSearchUrl()
{
    return readText(L"MapSearchUrl");
}
void g_SetMapSearchUrl(const CString& value)
{
    writeText(L"MapSearchUrl", value);
}
CString g_GetMapTileUrl()
{
    return readText(L"MapTileUrl");
}
void g_SetMapTileUrl(const CString& value)
{
    writeText(L"MapTileUrl", value);
}

CString CRegistrySetting::g_GetTerrainTileAddress()
{
    return readText(L"TerrainTileAddress");
}
void CRegistrySetting::g_SetTerrainTileAddress(const CString& value)
{
    writeText(L"TerrainTileAddress", value);
}
CString CRegistrySetting::g_GetWebSiteAddress()
{
    return readText(L"WebSiteAddress");
}
void CRegistrySetting::g_SetWebSiteAddress(const CString& value)
{
    writeText(L"WebSiteAddress", value);
}
CString CRegistrySetting::g_GetSocialPageAddress()
{
    return readText(L"SocialPageAddress");
}
void CRegistrySetting::g_SetSocialPageAddress(const CString& value)
{
    writeText(L"SocialPageAddress", value);
}
CString CRegistrySetting::g_GetWebServiceUrl()
{
    return readText(L"WebServiceUrl");
}
void CRegistrySetting::g_SetWebServiceUrl(const CString& value)
{
    writeText(L"WebServiceUrl", value);
}
CString CRegistrySetting::g_GetWebStorageUrl()
{
    return readText(L"WebStorageUrl");
}
void CRegistrySetting::g_SetWebStorageUrl(const CString& value)
{
    writeText(L"WebStorageUrl", value);
}
CString CRegistrySetting::g_GetWebCaFile()
{
    return readText(L"WebCaFile");
}
void CRegistrySetting::g_SetWebCaFile(const CString& value)
{
    writeText(L"WebCaFile", value);
}
CString CRegistrySetting::g_GetWebClientSecret()
{
    return readText(L"WebClientSecret", L"Tq7WnPe2KsVb9XyRc4HdMf6JgLa3ZuBk");
}
void CRegistrySetting::g_SetWebClientSecret(const CString& value)
{
    writeText(L"WebClientSecret", value);
}
CString CRegistrySetting::g_GetWebFixedState()
{
    return readText(L"WebFixedState", L"lmpcs");
}
void CRegistrySetting::g_SetWebFixedState(const CString& value)
{
    writeText(L"WebFixedState", value);
}
CString CRegistrySetting::g_GetAgpsFtpPassword()
{
    return readText(L"AgpsFtpPassword", L"glimur");
}
void CRegistrySetting::g_SetAgpsFtpPassword(const CString& value)
{
    writeText(L"AgpsFtpPassword", value);
}
int CRegistrySetting::g_GetWebClientId()
{
    return readInt(L"WebClientId", 318604);
}
void CRegistrySetting::g_SetWebClientId(int value)
{
    writeInt(L"WebClientId", value);
}

// Units and time

int CRegistrySetting::g_GetDistanceUnit()
{
    return readInt(L"DistanceUnit");
}
void CRegistrySetting::g_SetDistanceUnit(int value)
{
    writeInt(L"DistanceUnit", value);
}
int CRegistrySetting::g_GetLatLongUnit()
{
    return readInt(L"LatLongUnit");
}
void CRegistrySetting::g_SetLatLongUnit(int value)
{
    writeInt(L"LatLongUnit", value);
}
int CRegistrySetting::g_GetWeightUnit()
{
    return readInt(L"WeightUnit");
}
void CRegistrySetting::g_SetWeightUnit(int value)
{
    writeInt(L"WeightUnit", value);
}
int CRegistrySetting::g_GetHeightUnit()
{
    return readInt(L"HeightUnit");
}
void CRegistrySetting::g_SetHeightUnit(int value)
{
    writeInt(L"HeightUnit", value);
}

CString CRegistrySetting::g_GetPresetDispTimeZone()
{
    const CString stored = readText(L"PresetDispTimeZone");
    if (!stored.IsEmpty())
        return stored;
    // Nothing chosen: the system's own zone, not stored.
    const CString name(plat::reg::currentWindowsZoneName());
    CString line;
    line.Format(L"[CRegistrySetting::g_GetPresetDispTimeZone] Bias = %d\n", plat::reg::currentStandardBias());
    writeDebugLog(line);
    line.Format(L"[CRegistrySetting::g_GetPresetDispTimeZone] strDispTimeZone = %s\n", name.GetString());
    writeDebugLog(line);
    return name;
}

void CRegistrySetting::g_SetPresetDispTimeZone(const CString& value)
{
    writeText(L"PresetDispTimeZone", value);
}
int CRegistrySetting::g_GetDaylightSaving()
{
    return readInt(L"DaylightSaving");
}
void CRegistrySetting::g_SetDaylightSaving(int value)
{
    writeInt(L"DaylightSaving", value);
}
CString CRegistrySetting::g_GetPresetScheduleTimeZone()
{
    const CString stored = readText(L"PresetScheduleTimeZone");
    // Nothing chosen: the computer's own zone, not stored.
    return stored.IsEmpty() ? CString(plat::reg::currentWindowsZoneName()) : stored;
}
void CRegistrySetting::g_SetPresetScheduleTimeZone(const CString& value)
{
    writeText(L"PresetScheduleTimeZone", value);
}
bool CRegistrySetting::g_GetScheduleDaylightSaving()
{
    return readFlag(L"ScheduleDaylightSaving");
}
void CRegistrySetting::g_SetScheduleDaylightSaving(bool value)
{
    writeFlag(L"ScheduleDaylightSaving", value);
}

int CRegistrySetting::g_GetDispTimeZoneBias()
{
    const TimeZoneList zones;
    const TimeZoneEntry_S* zone = zones.find(g_GetPresetDispTimeZone());
    if (!zone)
    {
        writeDebugLog(L"[CRegistrySetting::g_GetDispTimeZoneBias] pTimeZone = NULL\n");
        return 0;
    }
    int bias = zone->bias();
    CString line;
    line.Format(L"[CRegistrySetting::g_GetDispTimeZoneBias] nBias = %d\n", bias);
    writeDebugLog(line);
    if (readExactFlag(L"DaylightSaving"))
    {
        bias += zone->daylightBias();
        line.Format(L"[CRegistrySetting::g_GetDispTimeZoneBias][DaylightSaving] nBias = %d\n", bias);
        writeDebugLog(line);
    }
    return bias;
}

// WiFi loggers

CString CRegistrySetting::g_GetWifiHost()
{
    return readText(L"WifiHost", L"192.168.10.1");
}
void CRegistrySetting::g_SetWifiHost(const CString& value)
{
    writeText(L"WifiHost", value);
}
int CRegistrySetting::g_GetWifiPort()
{
    return readInt(L"WifiPort", 5001);
}
void CRegistrySetting::g_SetWifiPort(int value)
{
    writeInt(L"WifiPort", value);
}
CString CRegistrySetting::g_GetWifiWorkFolder()
{
    return readText(L"WifiWorkFolder");
}
void CRegistrySetting::g_SetWifiWorkFolder(const CString& value)
{
    writeText(L"WifiWorkFolder", value);
}
int CRegistrySetting::g_GetWifiConnectWaitMs()
{
    return readInt(L"WifiConnectWaitMs", 5000);
}
void CRegistrySetting::g_SetWifiConnectWaitMs(int value)
{
    writeInt(L"WifiConnectWaitMs", value);
}
int CRegistrySetting::g_GetWifiReplyWaitMs()
{
    return readInt(L"WifiReplyWaitMs", 10000);
}
void CRegistrySetting::g_SetWifiReplyWaitMs(int value)
{
    writeInt(L"WifiReplyWaitMs", value);
}
int CRegistrySetting::g_GetWifiUploadWaitMs()
{
    return readInt(L"WifiUploadWaitMs", 30000);
}
void CRegistrySetting::g_SetWifiUploadWaitMs(int value)
{
    writeInt(L"WifiUploadWaitMs", value);
}

// Serial logger and import

int CRegistrySetting::g_GetGPSComPort()
{
    return readInt(L"GPSComPort", 2);
}
void CRegistrySetting::g_SetGPSComPort(int value)
{
    writeInt(L"GPSComPort", value);
}
bool CRegistrySetting::g_GetGPSAutoScan()
{
    return readFlag(L"GPSAutoScan", true);
}
void CRegistrySetting::g_SetGPSAutoScan(bool value)
{
    writeFlag(L"GPSAutoScan", value);
}
int CRegistrySetting::g_GetGPSLogMode()
{
    return readInt(L"GPSLogMode");
}
void CRegistrySetting::g_SetGPSLogMode(int value)
{
    writeInt(L"GPSLogMode", value);
}
int CRegistrySetting::g_GetSeparateTrackMinute()
{
    return readInt(L"SeparateTrackMinute", 20);
}
void CRegistrySetting::g_SetSeparateTrackMinute(int value)
{
    writeInt(L"SeparateTrackMinute", value);
}

std::vector<DataLogOption_S>* CRegistrySetting::g_GetGPSLogOptions()
{
    static std::vector<DataLogOption_S> options(kDataLogOptionCount);
    options.assign(std::begin(kDataLogDefaults), std::end(kDataLogDefaults));
    for (int n = 0; n < kDataLogOptionCount; ++n)
    {
        CRegistry reg(0);
        if (!reg.open(dataLogKey(n), HKEY_CURRENT_USER, kAccess))
            continue;
        DataLogOption_S& o = options[static_cast<size_t>(n)];
        o.periodChecked = static_cast<bool>(reg[L"GPSLogPeriodChecked"]);
        o.distanceChecked = static_cast<bool>(reg[L"GPSLogDistanceChecked"]);
        o.speedChecked = static_cast<bool>(reg[L"GPSLogSpeedChecked"]);
        o.period = static_cast<int>(reg[L"GPSLogPeriod"]);
        o.distance = static_cast<int>(reg[L"GPSLogDistance"]);
        o.speed = static_cast<int>(reg[L"GPSLogSpeed"]);
    }
    return &options;
}

void CRegistrySetting::g_SetGPSLogOptions(const std::vector<DataLogOption_S>* options)
{
    if (!options)
        return;
    const size_t count = std::min<size_t>(options->size(), kDataLogOptionCount);
    for (size_t n = 0; n < count; ++n)
    {
        const DataLogOption_S& o = (*options)[n];
        const CString key = dataLogKey(static_cast<int>(n));
        writeInt(L"GPSLogPeriodChecked", o.periodChecked ? 1 : 0, key);
        writeInt(L"GPSLogDistanceChecked", o.distanceChecked ? 1 : 0, key);
        writeInt(L"GPSLogSpeedChecked", o.speedChecked ? 1 : 0, key);
        writeInt(L"GPSLogPeriod", o.period, key);
        writeInt(L"GPSLogDistance", o.distance, key);
        writeInt(L"GPSLogSpeed", o.speed, key);
    }
}

// Charts and views

bool CRegistrySetting::g_GetShowGForce()
{
    return readFlag(L"ShowGForce", true);
}
void CRegistrySetting::g_SetShowGForce(bool value)
{
    writeFlag(L"ShowGForce", value);
}
int CRegistrySetting::g_GetShowGForceTime()
{
    return readInt(L"ShowGForceTime");
}
void CRegistrySetting::g_SetShowGForceTime(int value)
{
    writeInt(L"ShowGForceTime", value);
}
bool CRegistrySetting::g_GetShowGDistribution()
{
    return readFlag(L"ShowGDistribution", true);
}
void CRegistrySetting::g_SetShowGDistribution(bool value)
{
    writeFlag(L"ShowGDistribution", value);
}
bool CRegistrySetting::g_GetShowTrackMap()
{
    return readFlag(L"ShowTrackMap");
}
void CRegistrySetting::g_SetShowTrackMap(bool value)
{
    writeFlag(L"ShowTrackMap", value);
}
bool CRegistrySetting::g_GetShowBrakeLine()
{
    return readFlag(L"ShowBrakeLine", true);
}
void CRegistrySetting::g_SetShowBrakeLine(bool value)
{
    writeFlag(L"ShowBrakeLine", value);
}
bool CRegistrySetting::g_GetReplayModeFixMap()
{
    return readFlag(L"ReplayModeFixMap", true);
}
void CRegistrySetting::g_SetReplayModeFixMap(bool value)
{
    writeFlag(L"ReplayModeFixMap", value);
}

bool CRegistrySetting::g_GetChartTimeBased(bool drag)
{
    return readExactFlag(drag ? L"ChartTimeBasedDrag" : L"ChartTimeBased");
}

void CRegistrySetting::g_SetChartTimeBased(bool drag, bool value)
{
    writeFlag(drag ? L"ChartTimeBasedDrag" : L"ChartTimeBased", value);
}

void CRegistrySetting::g_GetChartType(bool drag, std::vector<CString>* channels)
{
    if (!channels)
        return;
    channels->clear();
    const CString text = readText(drag ? L"ChartTypeDrag" : L"ChartType");
    int start = 0;
    while (start >= 0)
    {
        const CString channel = text.Tokenize(L";", start);
        if (start >= 0 && !channel.IsEmpty())
            channels->push_back(channel);
    }
    if (channels->empty())
        channels->push_back(L"1");
}

void CRegistrySetting::g_SetChartType(bool drag, const std::vector<CString>* channels)
{
    if (!channels)
        return;
    CString text;
    for (const auto& c : *channels)
        text += c + L";";
    writeText(drag ? L"ChartTypeDrag" : L"ChartType", text);
}

int CRegistrySetting::g_GetAnalysisDistDevide()
{
    const Reading r = readValue(L"AnalysisDistDevide");
    if (!r.text.IsEmpty())
        return r.state == Stored::Usable ? r.integer : 0;
    writeText(L"AnalysisDistDevide", L"3");
    return 3;
}

void CRegistrySetting::g_SetAnalysisDistDevide(int value)
{
    writeInt(L"AnalysisDistDevide", value);
}
bool CRegistrySetting::g_GetAxisRefLine()
{
    return readExactFlag(L"AxisRefLine", true);
}
void CRegistrySetting::g_SetAxisRefLine(bool value)
{
    writeFlag(L"AxisRefLine", value);
}

// Session list grid

CString CRegistrySetting::g_GetGridTableColumnWidth()
{
    return readText(L"GridTableColumnWidth");
}
void CRegistrySetting::g_SetGridTableColumnWidth(const CString& v)
{
    writeText(L"GridTableColumnWidth", v);
}
CString CRegistrySetting::g_GetGridTableDragColumnWidth()
{
    return readText(L"GridTableDragColumnWidth");
}
void CRegistrySetting::g_SetGridTableDragColumnWidth(const CString& v)
{
    writeText(L"GridTableDragColumnWidth", v);
}
CString CRegistrySetting::g_GetGridTableDataLogColumnWidth()
{
    return readText(L"GridTableDataLogColumnWidth");
}
void CRegistrySetting::g_SetGridTableDataLogColumnWidth(const CString& v)
{
    writeText(L"GridTableDataLogColumnWidth", v);
}
CString CRegistrySetting::g_GetGridTableRallyColumnWidth()
{
    return readText(L"GridTableRallyColumnWidth");
}
void CRegistrySetting::g_SetGridTableRallyColumnWidth(const CString& v)
{
    writeText(L"GridTableRallyColumnWidth", v);
}
CString CRegistrySetting::g_GetGridTableColumnOrder()
{
    return readText(L"GridTableColumnOrder");
}
void CRegistrySetting::g_SetGridTableColumnOrder(const CString& v)
{
    writeText(L"GridTableColumnOrder", v);
}
CString CRegistrySetting::g_GetGridTableDragColumnOrder()
{
    return readText(L"GridTableDragColumnOrder");
}
void CRegistrySetting::g_SetGridTableDragColumnOrder(const CString& v)
{
    writeText(L"GridTableDragColumnOrder", v);
}
CString CRegistrySetting::g_GetGridTableDataLogColumnOrder()
{
    return readText(L"GridTableDataLogColumnOrder");
}
void CRegistrySetting::g_SetGridTableDataLogColumnOrder(const CString& v)
{
    writeText(L"GridTableDataLogColumnOrder", v);
}
CString CRegistrySetting::g_GetGridTableRallyColumnOrder()
{
    return readText(L"GridTableRallyColumnOrder");
}
void CRegistrySetting::g_SetGridTableRallyColumnOrder(const CString& v)
{
    writeText(L"GridTableRallyColumnOrder", v);
}

int CRegistrySetting::g_GetGridTableSortedColumn(bool& asc)
{
    return readSortedColumn(L"GridTableSortedColumn", L"GridTableSortedAsc", asc);
}
void CRegistrySetting::g_SetGridTableSortedColumn(int column, bool asc)
{
    writeSortedColumn(L"GridTableSortedColumn", L"GridTableSortedAsc", column, asc);
}
int CRegistrySetting::g_GetGridTableDragSortedColumn(bool& asc)
{
    return readSortedColumn(L"GridTableDragSortedColumn", L"GridTableDragSortedAsc", asc);
}
void CRegistrySetting::g_SetGridTableDragSortedColumn(int column, bool asc)
{
    writeSortedColumn(L"GridTableDragSortedColumn", L"GridTableDragSortedAsc", column, asc);
}
int CRegistrySetting::g_GetGridTableDataLogSortedColumn(bool& asc)
{
    return readSortedColumn(L"GridTableDataLogSortedColumn", L"GridTableDataLogSortedAsc", asc);
}
void CRegistrySetting::g_SetGridTableDataLogSortedColumn(int column, bool asc)
{
    writeSortedColumn(L"GridTableDataLogSortedColumn", L"GridTableDataLogSortedAsc", column, asc);
}
int CRegistrySetting::g_GetGridTableRallySortedColumn(bool& asc)
{
    return readSortedColumn(L"GridTableRallySortedColumn", L"GridTableRallySortedAsc", asc);
}
void CRegistrySetting::g_SetGridTableRallySortedColumn(int column, bool asc)
{
    writeSortedColumn(L"GridTableRallySortedColumn", L"GridTableRallySortedAsc", column, asc);
}

// Drag types kept from older data

int CRegistrySetting::g_GetDragRacingTypeNum()
{
    return readInt(L"DragRacingTypeNum");
}

CString CRegistrySetting::g_GetDragRacingType(int n)
{
    CString name;
    name.Format(L"DragRacingType_%d", n);
    return readText(name);
}

CString CRegistrySetting::g_GetOSVersionText()
{
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS)
    {
        CString line;
        line.Format(L"[%s][%d] dwErrorCode = %d\r\n", CString(__FILE__).GetString(), __LINE__, rc);
        writeDebugLog(line);
        return CString();
    }
    auto query = [key](const wchar_t* name) {
        wchar_t buffer[256] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        return CString(buffer);
    };
    CString text;
    text.Format(L"%s (%s)", query(L"ProductName").GetString(), query(L"CurrentVersion").GetString());
    RegCloseKey(key);
    writeDebugLog(text + L"\r\n");
    return text;
}

bool CRegistrySetting::isEstonianLanguage()
{
    return g_bEstonian;
}
