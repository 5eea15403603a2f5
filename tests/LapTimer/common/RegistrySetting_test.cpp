/*
 * Plants raw registry values, calls the static functions of CRegistrySetting and checks both what
 * they return and what they leave in the store. The fixture gives each test a store file of its
 * own, so a test begins with no options key at all. Values go in and out through the registry
 * calls directly, which keeps an error shared by a setter and its getter from hiding. Messages are
 * checked through a log capture, and time zone results against ICU as an independent source.
 */
#include "RegistrySetting.h"

#include "Platform/registry/MachineKeys.h"
#include "Platform/registry/Registry.h"
#include "support/TestEnv.h"

#include "support/DebugLogCapture.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>

namespace
{
const wchar_t* const kKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

// The helpers are static so that the lambdas in the case tables can call them without capturing
// the test.
class RegistrySettingTest : public testing::Test
{
protected:
    // Also called by hand between the cases of one test to begin again with an empty store. The
    // log is cleared last, so messages from switching the store don't count.
    void SetUp() override
    {
        plat::reg::setStoreFile(testenv::makeTempDir("opt") + "/registry.db");
        m_log.clear();
    }

    // Creates the key if needed, so a test can plant a value before any setter has run. The size
    // is in bytes.
    static void put(const wchar_t* name, DWORD type, const void* data, DWORD size, const wchar_t* key = kKey)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static void putText(const wchar_t* name, const std::wstring& text, const wchar_t* key = kKey)
    {
        // The byte count includes the terminating null, so an empty text is stored as a value and
        // is not the same as an absent one.
        put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), key);
    }
    static void putDword(const wchar_t* name, DWORD v) { put(name, REG_DWORD, &v, 4); }
    // Reads the stored text past the getters. It tells an absent key from an absent value, which
    // lets a test show that reading an option did not even create the key.
    static std::wstring stored(const wchar_t* name)
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
            return L"<no key>";
        wchar_t buf[256] = {};
        // Goes in as the buffer's room in bytes, not in characters.
        DWORD size = sizeof buf;
        const LONG rc = RegQueryValueExW(k, name, nullptr, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? std::wstring(buf) : L"<missing>";
    }

    testenv::DebugLogCapture m_log;
};

// Offset east of UTC in minutes that ICU gives the zone on the day (ms since 1970).
int icuOffsetMinutes(const char* zone, double when)
{
    // ICU hands the new zone to the caller, so the pointer has to own it.
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(zone));
    int raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time is UTC and not local. Both parts come back in milliseconds:
    // Berlin in July has 3600000 and 3600000, which makes 120 minutes.
    tz->getOffset(when, false, raw, dst, status);
    return (raw + dst) / 60000;
}
} // namespace

TEST_F(RegistrySettingTest, FreshAccountGivesDefaultsAndTheFirstSetterCreatesTheKey)
{
    EXPECT_EQ(CRegistrySetting::g_GetGPSComPort(), 2);
    EXPECT_TRUE(CRegistrySetting::g_GetGPSAutoScan());
    EXPECT_EQ(CRegistrySetting::g_GetSeparateTrackMinute(), 20);
    EXPECT_TRUE(CRegistrySetting::g_GetAxisRefLine());
    EXPECT_FALSE(CRegistrySetting::g_GetShowTrackMap());
    EXPECT_TRUE(CRegistrySetting::g_GetWorkspaceLocation().IsEmpty());
    // Starts as the opposite of the expected default, so the check below proves that the getter
    // wrote it.
    bool asc = true;
    EXPECT_EQ(CRegistrySetting::g_GetGridTableRallySortedColumn(asc), 4);
    EXPECT_FALSE(asc);
    // All the reads above came first, and none of them created the key.
    EXPECT_EQ(stored(L"GPSComPort"), L"<no key>");

    CRegistrySetting::g_SetWorkspaceLocation(L"/home/u/Documents/Lapmira_Workspace");
    CRegistrySetting::g_SetGPSAutoScan(false);
    // One call stores two values, the column and, under a name ending in Asc, the direction.
    CRegistrySetting::g_SetGridTableDragSortedColumn(7, true);
    EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), L"/home/u/Documents/Lapmira_Workspace");
    EXPECT_FALSE(CRegistrySetting::g_GetGPSAutoScan());
    EXPECT_EQ(stored(L"GPSAutoScan"), L"0");
    EXPECT_EQ(CRegistrySetting::g_GetGridTableDragSortedColumn(asc), 7);
    EXPECT_TRUE(asc);
    EXPECT_EQ(stored(L"GridTableDragSortedAsc"), L"1");
}

// The same few getters are read over different stored types and texts. Results are widened to long
// so that numbers and flags fit in one table, a flag being 1 or 0.
TEST_F(RegistrySettingTest, ReadKindsOverStoredForms)
{
    const DWORD qword[2] = {9, 0};
    const BYTE utf16[] = {'3', 0, '0', 0, 0, 0};
    struct Case
    {
        const char* what;
        std::function<void()> store;
        std::function<long()> read;
        long expected;
    };
    const Case cases[] = {
        {"dword number", [] { putDword(L"GPSComPort", 5); },
         [] { return CRegistrySetting::g_GetGPSComPort(); }, 5},
        {"text with trailing letters", [] { putText(L"GPSComPort", L"12abc"); },
         [] { return CRegistrySetting::g_GetGPSComPort(); }, 12},
        {"text without digits", [] { putText(L"GPSComPort", L"abc"); },
         [] { return CRegistrySetting::g_GetGPSComPort(); }, 0},
        {"signed text", [] { putText(L"GridFontLevel", L" -2"); },
         [] { return CRegistrySetting::g_GetGridFontLevel(); }, -2},
        {"unknown type is not the default", [&] { put(L"GPSComPort", 11, qword, 8); },
         [] { return CRegistrySetting::g_GetGPSComPort(); }, 0},
        {"binary as UTF-16 text", [&] { put(L"SeparateTrackMinute", REG_BINARY, utf16, sizeof utf16); },
         [] { return CRegistrySetting::g_GetSeparateTrackMinute(); }, 30},
        {"dword zero flag", [] { putDword(L"ShowGForce", 0); },
         [] { return CRegistrySetting::g_GetShowGForce(); }, 0},
        {"flag from any non-zero", [] { putText(L"GPSAutoScan", L"2"); },
         [] { return CRegistrySetting::g_GetGPSAutoScan(); }, 1},
        {"exact flag rejects 2", [] { putText(L"TrackMapDownloaded", L"2"); },
         [] { return CRegistrySetting::g_GetTrackMapDownloaded(); }, 0},
        {"exact flag takes 1", [] { putDword(L"ChartTimeBasedDrag", 1); },
         [] { return CRegistrySetting::g_GetChartTimeBased(true); }, 1},
        {"exact flag stored 0", [] { putText(L"AxisRefLine", L"0"); },
         [] { return CRegistrySetting::g_GetAxisRefLine(); }, 0},
        {"empty text is not missing", [] { putText(L"GPSComPort", L""); },
         [] { return CRegistrySetting::g_GetGPSComPort(); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a fresh store, a value planted by the case before would still be there.
        SetUp();
        c.store();
        EXPECT_EQ(c.read(), c.expected);
    }

    // Kept out of the table because this option reads as text: the number comes back as unsigned
    // decimal.
    SetUp();
    putDword(L"AppVer", 0xFFFFFFFFu);
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), L"4294967295");
    EXPECT_FALSE(CRegistrySetting::g_GetChartTimeBased(false));
}

// This getter has a side effect: it stores 3 when the value is absent or empty. A value that is
// set, such as 5, is returned as it is.
TEST_F(RegistrySettingTest, EqualSectorCountIsWrittenBackWhenEmpty)
{
    EXPECT_EQ(CRegistrySetting::g_GetAnalysisDistDevide(), 3);
    EXPECT_EQ(stored(L"AnalysisDistDevide"), L"3");
    putText(L"AnalysisDistDevide", L"");
    EXPECT_EQ(CRegistrySetting::g_GetAnalysisDistDevide(), 3);
    EXPECT_EQ(stored(L"AnalysisDistDevide"), L"3");
    CRegistrySetting::g_SetAnalysisDistDevide(5);
    EXPECT_EQ(CRegistrySetting::g_GetAnalysisDistDevide(), 5);
    // No other getter stores its default.
    CRegistrySetting::g_GetShowGForceTime();
    EXPECT_EQ(stored(L"ShowGForceTime"), L"<missing>");
}

TEST_F(RegistrySettingTest, ChartChannelsAreSemicolonTerminated)
{
    std::vector<CString> channels;
    // Separators with nothing between them hold no channel, so the list falls back to the single
    // channel 1.
    putText(L"ChartType", L";;");
    CRegistrySetting::g_GetChartType(false, &channels);
    EXPECT_EQ(channels, std::vector<CString>{L"1"});

    const std::vector<CString> chosen{L"1", L"3"};
    CRegistrySetting::g_SetChartType(true, &chosen);
    EXPECT_EQ(stored(L"ChartTypeDrag"), L"1;3;");
    CRegistrySetting::g_GetChartType(true, &channels);
    EXPECT_EQ(channels, chosen);
    // A null list is accepted in both directions. Reading into it does nothing visible, and
    // writing it stores two separators, the form that reads as the default above.
    CRegistrySetting::g_GetChartType(true, nullptr);
    CRegistrySetting::g_SetChartType(false, nullptr);
    EXPECT_EQ(stored(L"ChartType"), L";;");
}

TEST_F(RegistrySettingTest, DataLogOptionsTakeSubkeysOverDefaults)
{
    // One planted value is enough to make entry 3 a stored entry: its other fields read false and
    // 0, although its period flag is on by default. Entries 1, 4 and 9 have no subkey and keep
    // their defaults.
    putText(L"GPSLogPeriod", L"7", (std::wstring(kKey) + L"\\GPSLogOptions\\3").c_str());
    auto* options = CRegistrySetting::g_GetGPSLogOptions();
    ASSERT_EQ(options->size(), 10u);
    const DataLogOption_S& e3 = (*options)[3];
    EXPECT_EQ(e3.period, 7);
    EXPECT_FALSE(e3.periodChecked || e3.distanceChecked || e3.speedChecked);
    EXPECT_EQ(e3.distance + e3.speed, 0);
    EXPECT_TRUE((*options)[1].distanceChecked);
    EXPECT_EQ((*options)[1].distance, 10);
    EXPECT_EQ((*options)[4].period, 3);
    EXPECT_FALSE((*options)[9].periodChecked);

    // A copy, because the getter returns a pointer to an array it fills again on the next call.
    std::vector<DataLogOption_S> edited = *options;
    edited[9] = {true, false, true, 2, 0, 40};
    CRegistrySetting::g_SetGPSLogOptions(&edited);
    edited[9].speed = 0; // the shared array is refilled, not the caller's copy
    options = CRegistrySetting::g_GetGPSLogOptions();
    EXPECT_TRUE((*options)[9].speedChecked);
    EXPECT_EQ((*options)[9].speed, 40);
    // Storing the whole list keeps what entry 3 read before, the period of 7 with its flag off.
    EXPECT_EQ((*options)[3].period, 7);
    EXPECT_TRUE((*options)[3].periodChecked == false);
}

// The bias has the opposite sign of the offset east of UTC: Berlin is -60 in winter and -120 in
// summer. With the daylight option on, the summer value applies whatever the day of the test run.
TEST_F(RegistrySettingTest, DisplayBiasFollowsTheZoneAndTheDaylightOption)
{
    const double july = 1783080000000.0;    // 2026-07-03
    const double january = 1767614400000.0; // 2026-01-05
    struct Case
    {
        const wchar_t* zone;
        const char* iana;
        // The date on which the zone has its summer, January for Sydney; the other date then
        // serves as winter. Tokyo has the same offset on both, so the option must not move it.
        double summer;
    };
    const Case cases[] = {
        {L"Tokyo Standard Time", "Asia/Tokyo", july},
        {L"W. Europe Standard Time", "Europe/Berlin", july},
        {L"AUS Eastern Standard Time", "Australia/Sydney", january},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.iana);
        const double winter = c.summer == july ? january : july;
        CRegistrySetting::g_SetPresetDispTimeZone(c.zone);
        CRegistrySetting::g_SetDaylightSaving(0);
        EXPECT_EQ(CRegistrySetting::g_GetDispTimeZoneBias(), -icuOffsetMinutes(c.iana, winter));
        CRegistrySetting::g_SetDaylightSaving(1);
        EXPECT_EQ(CRegistrySetting::g_GetDispTimeZoneBias(), -icuOffsetMinutes(c.iana, c.summer));
    }

    // The setters above may have logged, and the last check compares the whole log.
    m_log.clear();
    CRegistrySetting::g_SetPresetDispTimeZone(L"Nowhere Standard Time");
    EXPECT_EQ(CRegistrySetting::g_GetDispTimeZoneBias(), 0);
    EXPECT_EQ(m_log.text(), L"[CRegistrySetting::g_GetDispTimeZoneBias] pTimeZone = NULL\n");
}

// The fallback is worked out on each read and not saved, so the option keeps following the system
// if its zone changes.
TEST_F(RegistrySettingTest, UnsetDisplayZoneIsTheSystemZoneAndIsNotStored)
{
    const CString zone = CRegistrySetting::g_GetPresetDispTimeZone();
    EXPECT_EQ(zone.str(), plat::reg::currentWindowsZoneName());
    EXPECT_TRUE(m_log.endsWith(L"[CRegistrySetting::g_GetPresetDispTimeZone] strDispTimeZone = " + zone.str() + L"\n"))
        << m_log.text();
    EXPECT_EQ(stored(L"PresetDispTimeZone"), L"<no key>");
}

TEST_F(RegistrySettingTest, EstonianFlagFollowsTheLanguageAndOsTextIsLogged)
{
    putText(L"DisplayLanguage", L"1061");
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1061);
    EXPECT_TRUE(CRegistrySetting::isEstonianLanguage());
    CRegistrySetting::g_SetDisplayLanguage(1033);
    EXPECT_FALSE(CRegistrySetting::isEstonianLanguage());
    // Planted past the setter, so the getter is called before the flag is checked; that read has
    // to bring the flag up to date.
    putText(L"DisplayLanguage", L"1061");
    CRegistrySetting::g_GetDisplayLanguage();
    EXPECT_TRUE(CRegistrySetting::isEstonianLanguage());
    // Leaves the flag off again at the end of the test.
    CRegistrySetting::g_SetDisplayLanguage(1033);

    const auto os = plat::reg::readOsRelease();
    const std::wstring text = os.productName + L" (" + os.currentVersion + L")";
    EXPECT_EQ(CRegistrySetting::g_GetOSVersionText().str(), text);
    EXPECT_TRUE(m_log.endsWith(text + L"\r\n")) << m_log.text();
}

// The count and the numbered texts are independent: with a count of 2 and only the second text
// stored, the first reads as empty. Numbering starts at 1.
TEST_F(RegistrySettingTest, OlderDragTypesAreReadByNumber)
{
    EXPECT_EQ(CRegistrySetting::g_GetDragRacingTypeNum(), 0);
    putText(L"DragRacingTypeNum", L"2");
    putText(L"DragRacingType_2", L"1 0.000000 402.336000 1");
    EXPECT_EQ(CRegistrySetting::g_GetDragRacingTypeNum(), 2);
    EXPECT_EQ(CRegistrySetting::g_GetDragRacingType(2), L"1 0.000000 402.336000 1");
    EXPECT_TRUE(CRegistrySetting::g_GetDragRacingType(1).IsEmpty());
}
