/*
 * Gives each stored option its typed object and its get and set functions by expanding one table
 * twice under different macros, then hand-writes the accessors that need fallbacks, logging or
 * several values at once. Those build on the same option objects, so generated and hand-written
 * code meet at the same stored values. Two pieces of state live in the process: the Estonian flag,
 * refreshed whenever the display language is read or set, and the array of data-log criteria that
 * is refilled and handed out by pointer. The display bias chains three sources: the chosen zone
 * name, the time-zone list and the daylight option.
 */
#include "RegistrySetting.h"

#include "KmlIconOptions.h"
#include "MapPageOptions.h"

#include "DebugLog.h"
#include "Platform/registry/MachineKeys.h"
#include "Registry.h"
#include "TimeZoneList.h"

#include <atomic>

namespace
{
const wchar_t* const kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;
constexpr WORD kEstonian = 1061;

// Lets isEstonianLanguage answer without a registry read. It stays false until
// g_GetDisplayLanguage or g_SetDisplayLanguage has run once, so one of them must come first.
// Atomic because the options may be used from several threads.
std::atomic<bool> g_bEstonian{false};

// Every row of the table as a typed option: opt::<id>.
namespace opt
{
// All four row types expand to an object here, so the hand-written accessors can use opt:: names
// as well. `kind` selects both the option's template argument and, further down, the accessor's
// value and parameter types.
#define LAPMIRA_OPTION_OBJECT(id, stored, kind, fallback)                                                    \
    constexpr CRegistryOption<regopt::kind> id{stored, fallback};
#define REG_OPTION LAPMIRA_OPTION_OBJECT
#define REG_FREE_OPTION LAPMIRA_OPTION_OBJECT
#define REG_OWN_OPTION LAPMIRA_OPTION_OBJECT
#define REG_SECRET LAPMIRA_OPTION_OBJECT
#include "RegistryOptionTable.inc"
#undef LAPMIRA_OPTION_OBJECT
} // namespace opt

int readSortedColumn(const CRegistryOption<regopt::Number>& column, const CRegistryOption<regopt::Flag>& asc,
                     bool& ascending)
{
    ascending = asc.get();
    return column.get();
}

void writeSortedColumn(const CRegistryOption<regopt::Number>& column,
                       const CRegistryOption<regopt::Flag>& asc, int value, bool ascending)
{
    column.set(value);
    asc.set(ascending);
}

// Field order is the three flags (period, distance, speed), then the three values. Row 1, for
// example, checks period 5 and distance 10 and ignores speed. A row's index is also the number of
// its registry key, so reordering rows would pair defaults with the wrong stored set.
const DataLogOption_S kDataLogDefaults[CRegistrySetting::kDataLogOptionCount] = {
    {true, false, false, 1, 0, 0},  {true, true, false, 5, 10, 0}, {true, true, false, 5, 10, 0},
    {true, false, false, 1, 0, 0},  {true, false, false, 3, 0, 0}, {true, false, false, 1, 0, 0},
    {true, false, false, 5, 0, 0},  {true, false, false, 1, 0, 0}, {true, false, false, 5, 0, 0},
    {false, false, false, 0, 0, 0},
};

// Set 3 lives under kRegistryOptionsKey\GPSLogOptions\3. Reader and writer both take the path from
// here, which keeps them on the same key.
CString dataLogKey(int n)
{
    CString key;
    key.Format(L"%s\\GPSLogOptions\\%d", kRegistryOptionsKey, n);
    return key;
}

} // namespace

// The generated accessors, one pair per row.
// clang-format off
#define LAPMIRA_OPTION_ACCESSORS(id, stored, kind, fallback)                                                  \
    regopt::kind::Value CRegistrySetting::g_Get##id() { return opt::id.get(); }                               \
    void CRegistrySetting::g_Set##id(regopt::kind::Param value) { opt::id.set(value); }
// Same bodies as above but without the class qualifier, since these rows become free functions.
// REG_OWN_OPTION gets no accessor macro in this pass, because its functions are written by hand
// below and would otherwise be defined twice.
#define LAPMIRA_FREE_OPTION_ACCESSORS(id, stored, kind, fallback)                                             \
    regopt::kind::Value g_Get##id() { return opt::id.get(); }                                                 \
    void g_Set##id(regopt::kind::Param value) { opt::id.set(value); }
#define REG_OPTION LAPMIRA_OPTION_ACCESSORS
#define REG_SECRET LAPMIRA_OPTION_ACCESSORS
#define REG_FREE_OPTION LAPMIRA_FREE_OPTION_ACCESSORS
#include "RegistryOptionTable.inc"
#undef LAPMIRA_OPTION_ACCESSORS
#undef LAPMIRA_FREE_OPTION_ACCESSORS
// clang-format on

// The accessors with logic of their own.

WORD CRegistrySetting::g_GetDisplayLanguage()
{
    const WORD language = static_cast<WORD>(opt::DisplayLanguage.get());
    // Compared after the cut to 16 bits, so the flag matches the value the caller receives.
    g_bEstonian = language == kEstonian;
    return language;
}

void CRegistrySetting::g_SetDisplayLanguage(WORD value)
{
    g_bEstonian = value == kEstonian;
    opt::DisplayLanguage.set(value);
}

CString CRegistrySetting::g_GetPresetDispTimeZone()
{
    const CString stored = opt::PresetDispTimeZone.get();
    // A missing and an empty value are treated alike. As nothing is written back, the result keeps
    // following the system's zone until the user picks one.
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
    opt::PresetDispTimeZone.set(value);
}

CString CRegistrySetting::g_GetPresetScheduleTimeZone()
{
    const CString stored = opt::PresetScheduleTimeZone.get();
    // Nothing chosen: the computer's own zone, not stored.
    return stored.IsEmpty() ? CString(plat::reg::currentWindowsZoneName()) : stored;
}

void CRegistrySetting::g_SetPresetScheduleTimeZone(const CString& value)
{
    opt::PresetScheduleTimeZone.set(value);
}

int CRegistrySetting::g_GetDispTimeZoneBias()
{
    const TimeZoneList zones;
    // The list is read from the registry anew on each call, and `zone` points into it, so it must
    // not outlive `zones`. The lookup goes by standard name; an unknown name yields 0, which
    // treats local time as UTC.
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
    // Here only 1 means daylight saving, whatever the option's own getter makes of the value.
    const CRegistryOption<regopt::ExactFlag> daylight{opt::DaylightSaving.name(), false};
    if (daylight.get())
    {
        // The daylight part is added to the base bias. With a bias of -60 and a daylight bias of
        // -60 the result is -120, so 14:00 local is 12:00 UTC.
        bias += zone->daylightBias();
        line.Format(L"[CRegistrySetting::g_GetDispTimeZoneBias][DaylightSaving] nBias = %d\n", bias);
        writeDebugLog(line);
    }
    return bias;
}

std::vector<DataLogOption_S>* CRegistrySetting::g_GetGPSLogOptions()
{
    // One array serves all callers: the pointer stays owned here, and the next call overwrites
    // what an earlier caller still holds. Edits made through it reach the registry only by
    // g_SetGPSLogOptions.
    static std::vector<DataLogOption_S> options(kDataLogOptionCount);
    options.assign(std::begin(kDataLogDefaults), std::end(kDataLogDefaults));
    for (int n = 0; n < kDataLogOptionCount; ++n)
    {
        CRegistry reg(0);
        // A set whose key does not open keeps the defaults assigned above. Once it opens, all six
        // fields are taken from the key.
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
    // Entries past the tenth are dropped, and a shorter list leaves the remaining stored sets
    // untouched.
    const size_t count = std::min<size_t>(options->size(), kDataLogOptionCount);
    for (size_t n = 0; n < count; ++n)
    {
        const DataLogOption_S& o = (*options)[n];
        const CString key = dataLogKey(static_cast<int>(n));
        writeRegistryOption(L"GPSLogPeriodChecked", o.periodChecked ? 1 : 0, key);
        writeRegistryOption(L"GPSLogDistanceChecked", o.distanceChecked ? 1 : 0, key);
        writeRegistryOption(L"GPSLogSpeedChecked", o.speedChecked ? 1 : 0, key);
        writeRegistryOption(L"GPSLogPeriod", o.period, key);
        writeRegistryOption(L"GPSLogDistance", o.distance, key);
        writeRegistryOption(L"GPSLogSpeed", o.speed, key);
    }
}

bool CRegistrySetting::g_GetChartTimeBased(bool drag)
{
    return (drag ? opt::ChartTimeBasedDrag : opt::ChartTimeBased).get();
}

void CRegistrySetting::g_SetChartTimeBased(bool drag, bool value)
{
    (drag ? opt::ChartTimeBasedDrag : opt::ChartTimeBased).set(value);
}

void CRegistrySetting::g_GetChartType(bool drag, std::vector<CString>* channels)
{
    if (!channels)
        return;
    channels->clear();
    const CString text = (drag ? opt::ChartTypeDrag : opt::ChartType).get();
    int start = 0;
    while (start >= 0)
    {
        // Tokenize moves `start` past each piece and sets it to -1 when none is left, so "1;3;"
        // gives "1" and "3" and the closing separator adds no empty channel.
        const CString channel = text.Tokenize(L";", start);
        if (start >= 0 && !channel.IsEmpty())
            channels->push_back(channel);
    }
    // Callers that pass a list get at least one channel back, even after an empty list was stored.
    if (channels->empty())
        channels->push_back(L"1");
}

// Writes a separator after each channel, so "1" and "3" become "1;3;". A channel must not contain
// ";" itself, or it would come back as two.
void CRegistrySetting::g_SetChartType(bool drag, const std::vector<CString>* channels)
{
    if (!channels)
        return;
    CString text;
    for (const auto& c : *channels)
        text += c + L";";
    (drag ? opt::ChartTypeDrag : opt::ChartType).set(text);
}

int CRegistrySetting::g_GetAnalysisDistDevide()
{
    const RegOptionReading_S r = readRegistryOption(opt::AnalysisDistDevide.name());
    // Text that is present but not usable as a number gives 0 rather than the default, and stays
    // stored as it is.
    if (!r.text.IsEmpty())
        return r.state == RegOptionReading_S::Stored::Usable ? r.integer : 0;
    opt::AnalysisDistDevide.set(opt::AnalysisDistDevide.defaultValue());
    return opt::AnalysisDistDevide.defaultValue();
}

void CRegistrySetting::g_SetAnalysisDistDevide(int value)
{
    opt::AnalysisDistDevide.set(value);
}

int CRegistrySetting::g_GetGridTableSortedColumn(bool& asc)
{
    return readSortedColumn(opt::GridTableSortedColumn, opt::GridTableSortedAsc, asc);
}
void CRegistrySetting::g_SetGridTableSortedColumn(int column, bool asc)
{
    writeSortedColumn(opt::GridTableSortedColumn, opt::GridTableSortedAsc, column, asc);
}
int CRegistrySetting::g_GetGridTableDragSortedColumn(bool& asc)
{
    return readSortedColumn(opt::GridTableDragSortedColumn, opt::GridTableDragSortedAsc, asc);
}
void CRegistrySetting::g_SetGridTableDragSortedColumn(int column, bool asc)
{
    writeSortedColumn(opt::GridTableDragSortedColumn, opt::GridTableDragSortedAsc, column, asc);
}
int CRegistrySetting::g_GetGridTableDataLogSortedColumn(bool& asc)
{
    return readSortedColumn(opt::GridTableDataLogSortedColumn, opt::GridTableDataLogSortedAsc, asc);
}
void CRegistrySetting::g_SetGridTableDataLogSortedColumn(int column, bool asc)
{
    writeSortedColumn(opt::GridTableDataLogSortedColumn, opt::GridTableDataLogSortedAsc, column, asc);
}
int CRegistrySetting::g_GetGridTableRallySortedColumn(bool& asc)
{
    return readSortedColumn(opt::GridTableRallySortedColumn, opt::GridTableRallySortedAsc, asc);
}
void CRegistrySetting::g_SetGridTableRallySortedColumn(int column, bool asc)
{
    writeSortedColumn(opt::GridTableRallySortedColumn, opt::GridTableRallySortedAsc, column, asc);
}

int CRegistrySetting::g_GetDragRacingTypeNum()
{
    return opt::DragRacingTypeNum.get();
}

CString CRegistrySetting::g_GetDragRacingType(int n)
{
    CString name;
    name.Format(L"DragRacingType_%d", n);
    // The option is built for this one read because its name depends on n: 3 reads
    // DragRacingType_3. Without a stored value the result is empty.
    return CRegistryOption<regopt::Text>(name.GetString(), L"").get();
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
        // Holding back one character of the zeroed buffer keeps the text terminated even if the
        // stored value has no terminator; up to 255 characters fit. A missing value reads as
        // empty.
        DWORD size = sizeof buffer - sizeof(wchar_t);
        RegQueryValueExW(key, name, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        return CString(buffer);
    };
    CString text;
    // Both queries must run before the key is closed. If both values are missing the text is "
    // ()", so an empty result means the key did not open.
    text.Format(L"%s (%s)", query(L"ProductName").GetString(), query(L"CurrentVersion").GetString());
    RegCloseKey(key);
    writeDebugLog(text + L"\r\n");
    return text;
}

bool CRegistrySetting::isEstonianLanguage()
{
    return g_bEstonian;
}
