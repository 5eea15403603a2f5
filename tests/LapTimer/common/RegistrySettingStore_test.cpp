// Every option read back from a store that an earlier build of the program wrote
// (tests/fixtures/options/registry.db), and every option's value on an empty store: an existing
// user's options must read as they always did, whatever becomes of the code behind them.
//
// The fixture holds every option set through its setter to a value other than its default,
// then a few values stored as an older build or a hand edit leaves them: another type, text
// where a number is expected, over-long, or deleted. Setting LAPMIRA_RECORD_OPTIONS_STORE to a
// path writes the store this build makes there (without the generated machine keys).

#include "KmlIconOptions.h"
#include "MapPageOptions.h"
#include "RegistrySetting.h"
#include "TimeZoneList.h"

#include "Platform/registry/MachineKeys.h"
#include "Platform/registry/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The option values sit directly under this key of the current user; the data log entries sit in
// numbered subkeys below it.
const wchar_t* const kKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";
const std::string kFixture = std::string(LAPMIRA_FIXTURES_DIR) + "/options/registry.db";

// The three overloads bring a getter's result to one comparable form, and its return type picks
// the overload. The tables therefore pin the type as well: DaylightSaving is expected as "1" and
// ScheduleDaylightSaving as "true", so turning the first getter into a bool would fail. A bare
// wide string pointer would pick the bool overload, so wrap it in a CString first.
std::wstring text(const CString& v)
{
    return v.str();
}
std::wstring text(int v)
{
    return std::to_wstring(v);
}
std::wstring text(bool v)
{
    return v ? L"true" : L"false";
}

// A sorted column is two stored values read by one getter; joined, column 5 ascending becomes "5
// true".
std::wstring sortedText(int column, bool ascending)
{
    return text(column) + L" " + text(ascending);
}

// A bar follows each channel, the last one too, so 2, 5 and 9 become "2|5|9|" and an empty list
// stays distinct from a list holding one empty channel.
std::wstring chartText(bool drag)
{
    std::vector<CString> channels;
    CRegistrySetting::g_GetChartType(drag, &channels);
    std::wstring s;
    for (const auto& c : channels)
        s += c.str() + L"|";
    return s;
}

// An entry is its three flags, then its three numbers, both in the order period, distance, speed,
// closed by a semicolon. Entry 0 as edited below gives "true,true,true,10,20,30;". The position in
// the text is the entry's index, so a swapped entry shows up.
std::wstring dataLogText()
{
    std::wstring s;
    for (const DataLogOption_S& o : *CRegistrySetting::g_GetGPSLogOptions())
    {
        s += text(o.periodChecked) + L"," + text(o.distanceChecked) + L"," + text(o.speedChecked) + L"," +
             text(o.period) + L"," + text(o.distance) + L"," + text(o.speed) + L";";
    }
    return s;
}

// One option: how the fixture's build set it, and how it reads.
struct Option_S
{
    // The key by which option() finds the row, so it has to match the name used in both tables of
    // readings.
    const char* name;
    // Empty for an option that is derived from another one or that writeStore() plants as raw
    // text.
    std::function<void()> set;
    // Runs against whatever store file is set at the moment of the call, not the one in use when
    // the table was built.
    std::function<std::wstring()> get;
};

// The name is pasted into the setter and getter names and also becomes the row's text, so the
// three can't drift apart. The lambdas capture nothing and run later, so the value has to be a
// literal or something else that needs no local variable.
#define OPTION(name, value)                                                                          \
    Option_S                                                                                         \
    {                                                                                                \
        #name, [] { CRegistrySetting::g_Set##name(value); }, [] { return text(CRegistrySetting::g_Get##name()); } \
    }
// The same for options whose setter and getter are free functions rather than static members of
// CRegistrySetting.
#define FREE_OPTION(name, value)                                                                     \
    Option_S                                                                                         \
    {                                                                                                \
        #name, [] { g_Set##name(value); }, [] { return text(g_Get##name()); }                        \
    }
// The getter returns the column and hands the direction back through its reference argument. That
// argument starts as false, so a direction the getter failed to fill in would show against the
// rows set to true.
#define SORTED_OPTION(name, column, ascending)                                                       \
    Option_S                                                                                         \
    {                                                                                                \
        #name, [] { CRegistrySetting::g_Set##name(column, ascending); },                             \
            [] {                                                                                     \
                bool asc = false;                                                                    \
                const int c = CRegistrySetting::g_Get##name(asc);                                    \
                return sortedText(c, asc);                                                           \
            }                                                                                        \
    }

// Gives the entries different numbers and a varying pattern of flags, so a mix-up of entries or
// fields changes the text. Entry 3 is odd, divisible by 3 and not by 4, which gives false, true,
// false, 13, 23, 33.
std::vector<DataLogOption_S> editedDataLog()
{
    std::vector<DataLogOption_S> v(CRegistrySetting::kDataLogOptionCount);
    for (int n = 0; n < CRegistrySetting::kDataLogOptionCount; ++n)
        v[static_cast<size_t>(n)] = {n % 2 == 0, n % 3 == 0, n % 4 == 0, 10 + n, 20 + n, 30 + n};
    return v;
}

// The one list of options that all three tests share. writeStore() runs the setters in this order,
// and expectReadings() compares its size with the tables, so a new option needs a row here and one
// in both tables of readings. It is built once, which lets option() return references into it.
const std::vector<Option_S>& options()
{
    static const std::vector<Option_S> all = {
        OPTION(AppVer, L"3.1.0.7"),
        OPTION(WorkspaceLocation, L"/home/rider/Documents/Laps Workspace"),
        OPTION(DisplayLanguage, 1061),
        Option_S{"EstonianLanguage", [] {}, [] { return text(CRegistrySetting::isEstonianLanguage()); }},
        OPTION(TrackMapDownloaded, true),
        OPTION(AutoDownloadAGPS, true),
        OPTION(AutoUpdateFW, false),
        OPTION(GoogleMapEngine, 2),
        OPTION(UseChinaGoogleMap, true),
        OPTION(GridFontLevel, 3),
        FREE_OPTION(KmlWayPointIcon, L"https://icons.example/way.png"),
        FREE_OPTION(KmlTimeStampIcon, L"https://icons.example/stamp.png"),
        FREE_OPTION(MapLibraryUrl, L"https://maps.example/lib.js"),
        FREE_OPTION(MapSearchUrl, L"https://maps.example/search"),
        FREE_OPTION(MapTileUrl, L"https://tiles.example/{z}/{x}/{y}.png"),
        OPTION(TerrainTileAddress, L"https://terrain.example/tiles"),
        OPTION(WebSiteAddress, L"https://www.example/"),
        OPTION(SocialPageAddress, L"https://social.example/lapmira"),
        OPTION(WebServiceUrl, L"https://api.example"),
        OPTION(WebStorageUrl, L"https://storage.example"),
        OPTION(WebCaFile, L"/etc/lapmira/ca.pem"),
        OPTION(WebClientId, 77),
        OPTION(WebClientSecret, L"not-the-built-in-secret"),
        OPTION(WebFixedState, L"state-x"),
        OPTION(AgpsFtpPassword, L"other-password"),
        OPTION(DistanceUnit, 1),
        OPTION(LatLongUnit, 2),
        OPTION(WeightUnit, 1),
        OPTION(HeightUnit, 1),
        OPTION(PresetDispTimeZone, L"Tokyo Standard Time"),
        OPTION(DaylightSaving, 1),
        OPTION(PresetScheduleTimeZone, L"W. Europe Standard Time"),
        OPTION(ScheduleDaylightSaving, true),
        Option_S{"DispTimeZoneBias", [] {}, [] { return text(CRegistrySetting::g_GetDispTimeZoneBias()); }},
        OPTION(WifiHost, L"10.0.0.9"),
        OPTION(WifiPort, 6001),
        OPTION(WifiWorkFolder, L"/home/rider/wifi"),
        OPTION(WifiConnectWaitMs, 1500),
        OPTION(WifiReplyWaitMs, 2500),
        OPTION(WifiUploadWaitMs, 45000),
        OPTION(GPSComPort, 7),
        OPTION(GPSAutoScan, false),
        OPTION(GPSLogMode, 2),
        OPTION(SeparateTrackMinute, 45),
        Option_S{"GPSLogOptions",
                 [] {
                     // The setter takes a pointer, so the edited entries need a named vector that
                     // lives through the call.
                     const auto edited = editedDataLog();
                     CRegistrySetting::g_SetGPSLogOptions(&edited);
                 },
                 dataLogText},
        OPTION(ShowGForce, false),
        OPTION(ShowGForceTime, 5),
        OPTION(ShowGDistribution, false),
        OPTION(ShowTrackMap, true),
        OPTION(ShowBrakeLine, false),
        OPTION(ReplayModeFixMap, false),
        Option_S{"ChartTimeBased", [] { CRegistrySetting::g_SetChartTimeBased(false, true); },
                 [] { return text(CRegistrySetting::g_GetChartTimeBased(false)); }},
        Option_S{"ChartTimeBasedDrag", [] { CRegistrySetting::g_SetChartTimeBased(true, true); },
                 [] { return text(CRegistrySetting::g_GetChartTimeBased(true)); }},
        Option_S{"ChartType",
                 [] {
                     // The first argument chooses between the normal chart (false) and the drag
                     // chart (true), which keep separate channel lists.
                     const std::vector<CString> c{L"2", L"5", L"9"};
                     CRegistrySetting::g_SetChartType(false, &c);
                 },
                 [] { return chartText(false); }},
        Option_S{"ChartTypeDrag",
                 [] {
                     const std::vector<CString> c{L"4"};
                     CRegistrySetting::g_SetChartType(true, &c);
                 },
                 [] { return chartText(true); }},
        OPTION(AnalysisDistDevide, 6),
        OPTION(AxisRefLine, false),
        OPTION(GridTableColumnWidth, L"40,80,120"),
        OPTION(GridTableDragColumnWidth, L"41,81"),
        OPTION(GridTableDataLogColumnWidth, L"42,82"),
        OPTION(GridTableRallyColumnWidth, L"43,83"),
        OPTION(GridTableColumnOrder, L"0,2,1"),
        OPTION(GridTableDragColumnOrder, L"1,0"),
        OPTION(GridTableDataLogColumnOrder, L"2,1,0"),
        OPTION(GridTableRallyColumnOrder, L"3,0"),
        SORTED_OPTION(GridTableSortedColumn, 1, true),
        SORTED_OPTION(GridTableDragSortedColumn, 2, true),
        SORTED_OPTION(GridTableDataLogSortedColumn, 3, true),
        SORTED_OPTION(GridTableRallySortedColumn, 5, true),
        Option_S{"DragRacingTypeNum", [] {}, [] { return text(CRegistrySetting::g_GetDragRacingTypeNum()); }},
        Option_S{"DragRacingType_1", [] {}, [] { return text(CRegistrySetting::g_GetDragRacingType(1)); }},
        Option_S{"DragRacingType_2", [] {}, [] { return text(CRegistrySetting::g_GetDragRacingType(2)); }},
    };
    return all;
}

// Plants a value in a form the setters would not write, creating the key if needed. The size is in
// bytes. A failed ASSERT leaves this helper only: the calling test carries on with the failure
// recorded.
void put(const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(k);
}
void putText(const wchar_t* name, const std::wstring& value, const std::wstring& key = kKey)
{
    // The stored size counts the terminating null and is in bytes: "2" is two characters, so 8
    // bytes where wchar_t has four. An empty text still stores its terminator and so differs from
    // a value that is absent.
    put(key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}
void putDword(const wchar_t* name, DWORD value, const std::wstring& key = kKey)
{
    put(key, name, REG_DWORD, &value, 4);
}
// Opens the key without creating it and expects the value to be there, so it has to run after the
// setters have written it.
void removeValue(const wchar_t* name)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(k, name), ERROR_SUCCESS);
    RegCloseKey(k);
}

// The store as the fixture's build left it: every setter, then values in the forms an older
// build or a hand edit leaves.
void writeStore()
{
    // The setters go first because the raw values below replace some of what they wrote, and
    // because the later steps open keys and delete values that the setters create.
    for (const auto& o : options())
        o.set();

    // Stored below under type 11, which the getters don't turn into a number or a text. WifiPort
    // then reads 0, neither the 9 held here nor its default 5001; WebSiteAddress reads empty and
    // AutoDownloadAGPS false.
    const DWORD qword[2] = {9, 0};
    // The text "30" with its terminator in two-byte characters, spelled out as bytes because
    // wchar_t may be wider. Stored as binary, it is still read as text and gives 30 in place of
    // the 45 the setter wrote.
    const BYTE utf16Thirty[] = {'3', 0, '0', 0, 0, 0};
    // The literal's own terminator follows the written null, which makes the double null that ends
    // a list of strings. sizeof keeps the embedded nulls, where a length count would stop after
    // "first". The option reads as the first string alone.
    const wchar_t multi[] = L"first\0second\0";
    putDword(L"GPSComPort", 9);
    // A text option over a stored number reads as unsigned decimal, 4294967295 and not -1.
    putDword(L"AppVer", 0xFFFFFFFFu);
    putDword(L"ShowGForce", 0);
    putDword(L"ChartTimeBasedDrag", 1);
    // A number option takes the same 32 bits as signed, so this reads -2147483648.
    putDword(L"GoogleMapEngine", 0x80000000u);
    put(kKey, L"SeparateTrackMinute", REG_BINARY, utf16Thirty, sizeof utf16Thirty);
    put(kKey, L"WifiPort", 11, qword, sizeof qword);
    put(kKey, L"WebSiteAddress", 11, qword, sizeof qword);
    put(kKey, L"AutoDownloadAGPS", 11, qword, sizeof qword);
    put(kKey, L"TerrainTileAddress", REG_MULTI_SZ, multi, sizeof multi);
    // The limit for a text is 1024 characters with its terminator: 1023 letters read back whole.
    // WorkspaceLocation is stored under this value name, which differs from the option's name and
    // has to stay for existing stores to be read.
    putText(L"Fitmira_Workspace_Location", std::wstring(1023, L'w'));
    putText(L"GridTableColumnWidth", std::wstring(1023, L'7'));
    // One character over the limit, and the option reads as empty, not as a shortened text.
    putText(L"GridTableDragColumnWidth", std::wstring(1024, L'8'));
    // A number stored as over-long text reads 0, neither the number set before nor the default
    // 10000.
    putText(L"WifiReplyWaitMs", std::wstring(1100, L'1'));
    // Two kinds of flag meet the same text here. UseChinaGoogleMap is true for any number but
    // zero, so 2 reads true; the next two accept 1 alone and read false, AxisRefLine even though
    // its default is true.
    putText(L"UseChinaGoogleMap", L"2");
    putText(L"TrackMapDownloaded", L"2");
    putText(L"AxisRefLine", L"2");
    // Numbers are read from the front of the text: leading blanks and a sign are accepted and
    // reading stops at the first character that isn't a digit. The three values give -2, 12 and
    // 42.
    putText(L"GridFontLevel", L" -2");
    putText(L"DistanceUnit", L"12abc");
    putText(L"WebClientId", L"  42x");
    // An empty text is not treated alike everywhere. WifiConnectWaitMs reads 0 and not its default
    // 5000, while AnalysisDistDevide falls back to 3 and PresetScheduleTimeZone to the system's
    // zone.
    putText(L"WifiConnectWaitMs", L"");
    putText(L"AnalysisDistDevide", L"");
    putText(L"PresetScheduleTimeZone", L"");
    // Replaces the direction alone: the column set before stays 3, and a text that is no number
    // reads as descending, giving "3 false".
    putText(L"GridTableDataLogSortedAsc", L"no");
    // The drag types have no setter in the table, so the count and the two numbered texts are
    // planted directly.
    putText(L"DragRacingTypeNum", L"2");
    putText(L"DragRacingType_1", L"0 0.000000 201.168000 1");
    putText(L"DragRacingType_2", L"1 0.000000 402.336000 1");
    // Ends in a backslash so that an entry's number can be appended. Entry 3 gets a period of 99
    // in place of 13, stored as a number, and entry 4 loses the speed flag that its index,
    // divisible by 4, had given it.
    const std::wstring logKey = std::wstring(kKey) + L"\\GPSLogOptions\\";
    putDword(L"GPSLogPeriod", 99, logKey + L"3");
    putText(L"GPSLogSpeedChecked", L"0", logKey + L"4");
    // Older builds wrote only some entries.
    for (const wchar_t* name : {L"GPSLogPeriodChecked", L"GPSLogDistanceChecked", L"GPSLogSpeedChecked",
                                L"GPSLogDistance", L"GPSLogSpeed"})
    {
        // Entry 6 is left with its period of 16 alone. Once an entry has a subkey, its absent
        // values read as false and 0 and not as that entry's defaults, so it reads
        // "false,false,false,16,0,0" although its period flag is on by default.
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (logKey + L"6").c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueW(k, name), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    for (const wchar_t* name : {L"AutoUpdateFW", L"WifiHost", L"WebClientSecret", L"KmlWayPointIcon", L"ShowGForceTime"})
        removeValue(name);
}

// What each option reads from the fixture, as the fixture's build read it.
std::vector<std::pair<std::string, std::wstring>> fixtureReadings()
{
    // The empty schedule zone falls back to the zone of the machine running the test, so the
    // expected text is asked for at run time and not written into the table.
    const std::wstring systemZone = plat::reg::currentWindowsZoneName();
    // Literals on purpose: computing them from the setters' values would let a changed conversion
    // pass unseen. DispTimeZoneBias is derived: Tokyo is 9 hours east of UTC, so the bias is -540
    // minutes, and the daylight option adds nothing in a zone without summer time.
    return {
        {"AppVer", L"4294967295"},
        {"WorkspaceLocation", std::wstring(1023, L'w')},
        {"DisplayLanguage", L"1061"},
        {"EstonianLanguage", L"true"},
        {"TrackMapDownloaded", L"false"},
        {"AutoDownloadAGPS", L"false"},
        {"AutoUpdateFW", L"true"},
        {"GoogleMapEngine", L"-2147483648"},
        {"UseChinaGoogleMap", L"true"},
        {"GridFontLevel", L"-2"},
        {"KmlWayPointIcon", L"http://maps.google.com/mapfiles/kml/shapes/placemark_square.png"},
        {"KmlTimeStampIcon", L"https://icons.example/stamp.png"},
        {"MapLibraryUrl", L"https://maps.example/lib.js"},
        {"MapSearchUrl", L"https://maps.example/search"},
        {"MapTileUrl", L"https://tiles.example/{z}/{x}/{y}.png"},
        {"TerrainTileAddress", L"first"},
        {"WebSiteAddress", L""},
        {"SocialPageAddress", L"https://social.example/lapmira"},
        {"WebServiceUrl", L"https://api.example"},
        {"WebStorageUrl", L"https://storage.example"},
        {"WebCaFile", L"/etc/lapmira/ca.pem"},
        {"WebClientId", L"42"},
        {"WebClientSecret", L"Tq7WnPe2KsVb9XyRc4HdMf6JgLa3ZuBk"},
        {"WebFixedState", L"state-x"},
        {"AgpsFtpPassword", L"other-password"},
        {"DistanceUnit", L"12"},
        {"LatLongUnit", L"2"},
        {"WeightUnit", L"1"},
        {"HeightUnit", L"1"},
        {"PresetDispTimeZone", L"Tokyo Standard Time"},
        {"DaylightSaving", L"1"},
        {"PresetScheduleTimeZone", systemZone},
        {"ScheduleDaylightSaving", L"true"},
        {"DispTimeZoneBias", L"-540"},
        {"WifiHost", L"192.168.10.1"},
        {"WifiPort", L"0"},
        {"WifiWorkFolder", L"/home/rider/wifi"},
        {"WifiConnectWaitMs", L"0"},
        {"WifiReplyWaitMs", L"0"},
        {"WifiUploadWaitMs", L"45000"},
        {"GPSComPort", L"9"},
        {"GPSAutoScan", L"false"},
        {"GPSLogMode", L"2"},
        {"SeparateTrackMinute", L"30"},
        {"GPSLogOptions", L"true,true,true,10,20,30;false,false,false,11,21,31;true,false,false,12,22,32;"
                          L"false,true,false,99,23,33;true,false,false,14,24,34;false,false,false,15,25,35;"
                          L"false,false,false,16,0,0;false,false,false,17,27,37;true,false,true,18,28,38;"
                          L"false,true,false,19,29,39;"},
        {"ShowGForce", L"false"},
        {"ShowGForceTime", L"0"},
        {"ShowGDistribution", L"false"},
        {"ShowTrackMap", L"true"},
        {"ShowBrakeLine", L"false"},
        {"ReplayModeFixMap", L"false"},
        {"ChartTimeBased", L"true"},
        {"ChartTimeBasedDrag", L"true"},
        {"ChartType", L"2|5|9|"},
        {"ChartTypeDrag", L"4|"},
        {"AnalysisDistDevide", L"3"},
        {"AxisRefLine", L"false"},
        {"GridTableColumnWidth", std::wstring(1023, L'7')},
        {"GridTableDragColumnWidth", L""},
        {"GridTableDataLogColumnWidth", L"42,82"},
        {"GridTableRallyColumnWidth", L"43,83"},
        {"GridTableColumnOrder", L"0,2,1"},
        {"GridTableDragColumnOrder", L"1,0"},
        {"GridTableDataLogColumnOrder", L"2,1,0"},
        {"GridTableRallyColumnOrder", L"3,0"},
        {"GridTableSortedColumn", L"1 true"},
        {"GridTableDragSortedColumn", L"2 true"},
        {"GridTableDataLogSortedColumn", L"3 false"},
        {"GridTableRallySortedColumn", L"5 true"},
        {"DragRacingTypeNum", L"2"},
        {"DragRacingType_1", L"0 0.000000 201.168000 1"},
        {"DragRacingType_2", L"1 0.000000 402.336000 1"},
    };
}

// What each option reads on a fresh account.
std::vector<std::pair<std::string, std::wstring>> emptyReadings()
{
    const std::wstring systemZone = plat::reg::currentWindowsZoneName();
    const TimeZoneList zones;
    // The lookup gives null for a zone the list doesn't hold. The expected bias is then 0, which
    // is also what the getter returns for an unknown zone.
    const TimeZoneEntry_S* zone = zones.find(CString(systemZone.c_str()));
    // The zone's plain bias without summer time is the right one, as DaylightSaving is 0 on an
    // empty store. The text is made here while the list is still alive.
    const std::wstring systemBias = text(zone ? zone->bias() : 0);
    // The data log defaults differ from entry to entry, so all ten are spelled out: entries 1 and
    // 2 log by period and distance, and entry 9 is switched off. Changing a literal here means
    // changing what a new user gets.
    return {
        {"AppVer", L""},
        {"WorkspaceLocation", L""},
        {"DisplayLanguage", L"0"},
        {"EstonianLanguage", L"false"},
        {"TrackMapDownloaded", L"false"},
        {"AutoDownloadAGPS", L"false"},
        {"AutoUpdateFW", L"true"},
        {"GoogleMapEngine", L"0"},
        {"UseChinaGoogleMap", L"false"},
        {"GridFontLevel", L"0"},
        {"KmlWayPointIcon", L"http://maps.google.com/mapfiles/kml/shapes/placemark_square.png"},
        {"KmlTimeStampIcon", L"http://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png"},
        {"MapLibraryUrl", L""},
        {"MapSearchUrl", L""},
        {"MapTileUrl", L""},
        {"TerrainTileAddress", L""},
        {"WebSiteAddress", L""},
        {"SocialPageAddress", L""},
        {"WebServiceUrl", L""},
        {"WebStorageUrl", L""},
        {"WebCaFile", L""},
        {"WebClientId", L"318604"},
        {"WebClientSecret", L"Tq7WnPe2KsVb9XyRc4HdMf6JgLa3ZuBk"},
        {"WebFixedState", L"lmpcs"},
        {"AgpsFtpPassword", L"glimur"},
        {"DistanceUnit", L"0"},
        {"LatLongUnit", L"0"},
        {"WeightUnit", L"0"},
        {"HeightUnit", L"0"},
        {"PresetDispTimeZone", systemZone},
        {"DaylightSaving", L"0"},
        {"PresetScheduleTimeZone", systemZone},
        {"ScheduleDaylightSaving", L"false"},
        {"DispTimeZoneBias", systemBias},
        {"WifiHost", L"192.168.10.1"},
        {"WifiPort", L"5001"},
        {"WifiWorkFolder", L""},
        {"WifiConnectWaitMs", L"5000"},
        {"WifiReplyWaitMs", L"10000"},
        {"WifiUploadWaitMs", L"30000"},
        {"GPSComPort", L"2"},
        {"GPSAutoScan", L"true"},
        {"GPSLogMode", L"0"},
        {"SeparateTrackMinute", L"20"},
        {"GPSLogOptions", L"true,false,false,1,0,0;true,true,false,5,10,0;true,true,false,5,10,0;"
                          L"true,false,false,1,0,0;true,false,false,3,0,0;true,false,false,1,0,0;"
                          L"true,false,false,5,0,0;true,false,false,1,0,0;true,false,false,5,0,0;"
                          L"false,false,false,0,0,0;"},
        {"ShowGForce", L"true"},
        {"ShowGForceTime", L"0"},
        {"ShowGDistribution", L"true"},
        {"ShowTrackMap", L"false"},
        {"ShowBrakeLine", L"true"},
        {"ReplayModeFixMap", L"true"},
        {"ChartTimeBased", L"false"},
        {"ChartTimeBasedDrag", L"false"},
        {"ChartType", L"1|"},
        {"ChartTypeDrag", L"1|"},
        {"AnalysisDistDevide", L"3"},
        {"AxisRefLine", L"true"},
        {"GridTableColumnWidth", L""},
        {"GridTableDragColumnWidth", L""},
        {"GridTableDataLogColumnWidth", L""},
        {"GridTableRallyColumnWidth", L""},
        {"GridTableColumnOrder", L""},
        {"GridTableDragColumnOrder", L""},
        {"GridTableDataLogColumnOrder", L""},
        {"GridTableRallyColumnOrder", L""},
        {"GridTableSortedColumn", L"4 false"},
        {"GridTableDragSortedColumn", L"4 false"},
        {"GridTableDataLogSortedColumn", L"4 false"},
        {"GridTableRallySortedColumn", L"4 false"},
        {"DragRacingTypeNum", L"0"},
        {"DragRacingType_1", L""},
        {"DragRacingType_2", L""},
    };
}

// Finds a row by name with a plain search. An unknown name is recorded as a failure and answered
// with an option that reads empty, so the caller can go on and report the remaining rows.
const Option_S& option(const std::string& name)
{
    for (const auto& o : options())
    {
        if (name == o.name)
            return o;
    }
    ADD_FAILURE() << "no option " << name;
    // Static because the function returns a reference, which must outlive the call.
    static const Option_S none{"", [] {}, [] { return std::wstring(); }};
    return none;
}

// Reads the options in the order of the given table. As the names in a table are distinct and have
// to be found, equal sizes mean that no option is left unchecked.
void expectReadings(const std::vector<std::pair<std::string, std::wstring>>& readings)
{
    ASSERT_EQ(readings.size(), options().size());
    for (const auto& [name, expected] : readings)
    {
        SCOPED_TRACE(name);
        // EXPECT rather than ASSERT, so one run lists all the options that read differently.
        EXPECT_EQ(option(name).get(), expected);
    }
}

// The current user's keys and values of a store file, one line each, in a fixed order.
std::vector<std::string> userRows(const std::string& file)
{
    // Read-only, so a wrong path gives an empty list instead of creating a file there.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        sqlite3_close(db);
        return rows;
    }
    // The data is written as hex so that any bytes, nulls included, survive as text. The sort is
    // by byte value, the same order in which std::string compares, and set_difference relies on
    // it.
    const char* sql = "SELECT 'key ' || lpath || ' ' || name FROM keys WHERE root=1 "
                      "UNION ALL SELECT 'val ' || lpath || ' ' || name || ' ' || type || ' ' || hex(data) "
                      "FROM vals WHERE root=1 ORDER BY 1";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    // The statement goes before the connection: closing a connection with an open statement fails.
    // Finalizing the null left by a failed prepare does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Copies the store file into a fresh folder and points the registry at the copy: reading
// options may write (one getter stores its default).
void useCopyOfFixture()
{
    const std::string copy = testenv::makeTempDir("optstore") + "/registry.db";
    // copy_file refuses an existing target, which the fresh folder rules out.
    std::filesystem::copy_file(kFixture, copy);
    plat::reg::setStoreFile(copy);
}
} // namespace

TEST(RegistrySettingStore, EveryOptionReadsFromTheStoreAnEarlierBuildWrote)
{
    useCopyOfFixture();
    expectReadings(fixtureReadings());
}

TEST(RegistrySettingStore, EveryOptionOnAnEmptyStoreIsItsDefault)
{
    // The file does not exist yet, so there is no key to read and each getter has to supply its
    // own default.
    plat::reg::setStoreFile(testenv::makeTempDir("optempty") + "/registry.db");
    expectReadings(emptyReadings());
}

// Compares the stored rows themselves, not what the getters make of them. A setter and getter
// changed together would still agree with each other but could no longer read an existing user's
// store.
TEST(RegistrySettingStore, SettersWriteTheNamesTypesAndValuesTheEarlierBuildWrote)
{
    const std::string dir = testenv::makeTempDir("optwrite");
    plat::reg::setStoreFile(dir + "/registry.db");
    writeStore();
    plat::reg::setStoreFile(dir + "/other.db"); // closes the file

    // Recording does not skip the comparison below: after a deliberate change of format, the
    // recording run still fails against the old fixture.
    if (const char* record = std::getenv("LAPMIRA_RECORD_OPTIONS_STORE"))
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir + "/registry.db").c_str(), &db), SQLITE_OK);
        // Keeps the current user's rows alone. Leaving the write-ahead journal brings all content
        // into the one file that is copied, and VACUUM drops the deleted rows from it. The
        // comparison reads root 1 alone, so it is not affected.
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM keys WHERE root<>1; DELETE FROM vals WHERE root<>1; DROP TABLE meta;"
                                   "PRAGMA journal_mode=DELETE; VACUUM;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        std::filesystem::copy_file(dir + "/registry.db", record, std::filesystem::copy_options::overwrite_existing);
    }
    const auto written = userRows(dir + "/registry.db");
    const auto earlier = userRows(kFixture);
    // Two stores that could not be read would both give empty lists and compare as equal; this
    // demands more rows than there are options.
    EXPECT_GT(written.size(), options().size());
    // Both directions are needed: one finds rows that are new, the other rows that are gone. A
    // value with changed data shows up in both, once in its new form and once in its old.
    std::vector<std::string> onlyWritten, onlyEarlier;
    std::set_difference(written.begin(), written.end(), earlier.begin(), earlier.end(),
                        std::back_inserter(onlyWritten));
    std::set_difference(earlier.begin(), earlier.end(), written.begin(), written.end(),
                        std::back_inserter(onlyEarlier));
    EXPECT_EQ(onlyWritten, std::vector<std::string>{});
    EXPECT_EQ(onlyEarlier, std::vector<std::string>{});
}
