#pragma once
// Every user option, one value under the options key of the current user's registry, declared
// once in RegistryOptionTable.inc and read and written through CRegistryOption (no cache: any
// thread sees what another wrote last).

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"
#include "RegistryOption.h"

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

    // Every option of RegistryOptionTable.inc's REG_OPTION and REG_SECRET rows: g_Get<id>() and
    // g_Set<id>(value), typed by the row's kind.
#define LAPMIRA_OPTION_ACCESSORS(id, stored, kind, fallback)                                                 \
    static regopt::kind::Value g_Get##id();                                                                  \
    static void g_Set##id(regopt::kind::Param value);
#define REG_OPTION LAPMIRA_OPTION_ACCESSORS
#define REG_SECRET LAPMIRA_OPTION_ACCESSORS
#include "RegistryOptionTable.inc"
#undef LAPMIRA_OPTION_ACCESSORS

    // The options whose accessors keep their own logic (REG_OWN_OPTION rows).
    // Also keeps the flag isEstonianLanguage answers.
    static WORD g_GetDisplayLanguage();
    static void g_SetDisplayLanguage(WORD value);
    // The system's own zone when none is stored; the display zone's getter logs it.
    static CString g_GetPresetDispTimeZone();
    static void g_SetPresetDispTimeZone(const CString& value);
    static CString g_GetPresetScheduleTimeZone();
    static void g_SetPresetScheduleTimeZone(const CString& value);
    // Display bias in minutes (UTC = local time + bias) from the time-zone database.
    static int g_GetDispTimeZoneBias();
    // The shared array of ten entries, refilled from the registry on every call.
    static std::vector<DataLogOption_S>* g_GetGPSLogOptions();
    static void g_SetGPSLogOptions(const std::vector<DataLogOption_S>* options);
    static bool g_GetChartTimeBased(bool drag);
    static void g_SetChartTimeBased(bool drag, bool value);
    static void g_GetChartType(bool drag, std::vector<CString>* channels);
    static void g_SetChartType(bool drag, const std::vector<CString>* channels);
    // An empty or missing value is the default, which is then stored.
    static int g_GetAnalysisDistDevide();
    static void g_SetAnalysisDistDevide(int value);

    // Session list grid: the sorted column and its direction.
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
};
