/*
 * Checks the time zone and OS version data that the registry layer offers under
 * HKEY_LOCAL_MACHINE. The zone table is tested first as raw 44-byte records, decoded by the small
 * helpers here, and then through the Reg* calls on a store file in a fresh temporary directory.
 * The last two tests cover the sources behind such values: an os-release file, and the zone the
 * process is running in.
 */
#include "Platform/registry/MachineKeys.h"
#include "Platform/registry/Registry.h"
#include "support/TestEnv.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
struct SystemTime_S
{
    int month, dayOfWeek, week, hour, minute;
};

int32_t get32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because shifting a set high bit into
    // an int's sign would overflow. Bytes E4 FD FF FF give 0xFFFFFDE4, which is -540.
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

SystemTime_S dateAt(const std::array<uint8_t, 44>& tzi, int offset)
{
    // A SYSTEMTIME is a run of little-endian 16-bit words beginning with the year, so the month is
    // at byte 2 and the day field at byte 6. In a recurring rule that day field holds the week of
    // the month.
    auto w = [&](int i) { return tzi[offset + i] | tzi[offset + i + 1] << 8; };
    return {w(2), w(4), w(6), w(8), w(10)};
}

std::array<uint8_t, 44> tziOf(const std::wstring& name)
{
    for (const auto& z : plat::reg::windowsTimeZones())
    {
        if (z.keyName == name)
        {
            EXPECT_EQ(z.standardName, name);
            return z.tzi;
        }
    }
    // A non-fatal failure is used because gtest's fatal ones need a void function. The caller goes
    // on with a zeroed record, so its own checks may fail as well.
    ADD_FAILURE() << "zone missing";
    return {};
}
} // namespace

TEST(MachineKeys, TimeZoneRecordsFollowTheZoneRules)
{
    struct Case
    {
        const wchar_t* zone;
        int bias, daylightBias;
        SystemTime_S standard, daylight;
    };
    // Biases are minutes to add to local time to reach UTC, so UTC+9 is -540 and UTC-8 is 480.
    // Week 5 means the last such weekday in the month, and month 0 means the zone has no daylight
    // saving switch. Sydney's standard time starts in April, since its summer spans the new year.
    const Case cases[] = {
        {L"Tokyo Standard Time", -540, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {L"W. Europe Standard Time", -60, -60, {10, 0, 5, 3, 0}, {3, 0, 5, 2, 0}},
        {L"AUS Eastern Standard Time", -600, -60, {4, 0, 1, 3, 0}, {10, 0, 1, 2, 0}},
        {L"Pacific Standard Time", 480, -60, {11, 0, 1, 2, 0}, {3, 0, 2, 2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(plat::reg::kTimeZonesPath + std::wstring(L"\\") + c.zone);
        const auto tzi = tziOf(c.zone);
        EXPECT_EQ(get32(tzi.data()), c.bias);
        EXPECT_EQ(get32(tzi.data() + 4), 0);
        EXPECT_EQ(get32(tzi.data() + 8), c.daylightBias);
        // Three 4-byte biases fill bytes 0 to 11, so the standard date starts at 12 and the
        // daylight date 16 bytes later, at 28.
        for (auto [got, want] :
             {std::pair{dateAt(tzi, 12), c.standard}, std::pair{dateAt(tzi, 28), c.daylight}})
        {
            EXPECT_EQ(got.month, want.month);
            EXPECT_EQ(got.dayOfWeek, want.dayOfWeek);
            EXPECT_EQ(got.week, want.week);
            EXPECT_EQ(got.hour, want.hour);
            EXPECT_EQ(got.minute, want.minute);
        }
    }
}

TEST(MachineKeys, StoreServesTimeZonesAndOsVersionReadOnly)
{
    plat::reg::setStoreFile(testenv::makeTempDir("mk") + "/registry.db");
    HKEY zones = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, plat::reg::kTimeZonesPath, 0, KEY_READ, &zones),
              ERROR_SUCCESS);
    DWORD subKeys = 0;
    RegQueryInfoKeyW(zones, &subKeys, nullptr);
    EXPECT_GT(subKeys, 100u);
    wchar_t first[128], second[128];
    // Key name lengths are counted in characters, unlike the value sizes below, which are in
    // bytes.
    DWORD n1 = 128, n2 = 128;
    ASSERT_EQ(RegEnumKeyExW(zones, 0, first, &n1), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKeyExW(zones, 1, second, &n2), ERROR_SUCCESS);
    EXPECT_LT(std::wstring(first), std::wstring(second));

    HKEY zone = nullptr;
    ASSERT_EQ(RegOpenKeyExW(zones, L"Tokyo Standard Time", 0, KEY_QUERY_VALUE, &zone), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(zone, L"TZI", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(RegDeleteValueW(zone, L"TZI"), ERROR_ACCESS_DENIED);
    RegCloseKey(zone);
    RegCloseKey(zones);

    HKEY cv = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, plat::reg::kCurrentVersionPath, 0, KEY_READ, &cv),
              ERROR_SUCCESS);
    wchar_t name[256] = {};
    // The variable still holds 44 from the TZI query, so it must be set to the new buffer's size
    // in bytes first.
    size = sizeof name;
    EXPECT_EQ(RegQueryValueExW(cv, L"ProductName", &type, reinterpret_cast<BYTE*>(name), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), plat::reg::readOsRelease().productName);
    RegCloseKey(cv);
}

TEST(MachineKeys, OsReleaseFields)
{
    const std::string dir = testenv::makeTempDir("os");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read. PRETTY_NAME must win over NAME, and both quote styles must be stripped.
    std::ofstream(dir + "/os-release")
        << "NAME=\"Plain\"\n# comment\nPRETTY_NAME=\"Distro 12 (name)\"\nVERSION_ID='12'\n";
    auto os = plat::reg::readOsRelease(dir + "/os-release");
    EXPECT_EQ(os.productName, L"Distro 12 (name)");
    EXPECT_EQ(os.currentVersion, L"12");
    os = plat::reg::readOsRelease(dir + "/missing");
    EXPECT_EQ(os.productName, L"Linux");
    EXPECT_EQ(os.currentVersion, L"");
}

// The machine's zone is read as it is now, not as it was when the process first asked: a zone
// changed while the program runs names the new zone and its standard offset.
TEST(MachineKeys, TheCurrentZoneFollowsAZoneChangedWhileRunning)
{
    struct Case
    {
        const char* tz;
        int bias;
        const wchar_t* windowsName;
    };
    // The expected bias is the standard one at any time of year: Berlin stays at -60 in summer,
    // and St John's at UTC-3:30 gives 210.
    const Case cases[] = {
        {"UTC", 0, L"UTC"},
        {"America/St_Johns", 210, L"Newfoundland Standard Time"},
        {"Asia/Tokyo", -540, L"Tokyo Standard Time"},
        {"Europe/Berlin", -60, L"W. Europe Standard Time"},
    };
    for (const Case& c : cases)
    {
        const testenv::ZoneScope zone(c.tz);
        EXPECT_EQ(plat::reg::currentStandardBias(), c.bias) << c.tz;
        EXPECT_EQ(plat::reg::currentWindowsZoneName(), c.windowsName) << c.tz;
    }
}
