/*
 * Checks the beacon file written for an imported rally session. A header file names a gate list on
 * the device and says how many gates to read; the gates are turned into end points and saved in a
 * file named after the clock, and that name goes into the session's row. The tests build both
 * input files, set the clock by hand and compare the saved bytes. One test reads the file back
 * through the track assignment.
 */
#include "RallyBeacons.h"

#include "BeaconLines.h"
#include "DeviceFixtures.h"
#include "GeoCalc.h"
#include "TrackAssignment.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

using namespace sessionstest;
using std::chrono::milliseconds;
using std::chrono::system_clock;
using testenv::LeBytes;

namespace
{
// Latitude, longitude and heading of four gates, all different, so that a swapped or dropped gate
// changes the expected bytes.
const std::vector<DevGate> kStage = {
    {25.001f, 121.0f, 0.0f}, {25.004f, 121.0f, 10.0f}, {25.007f, 121.0f, 20.0f}, {25.009f, 121.0f, 30.0f}};

// The rally session's header file: version 1 is exactly 84 bytes (count at 40, name at 44),
// version 2 88 bytes (count at 44, name at 48).
LeBytes rallyHeader(const std::string& listName, int count, int version = 2)
{
    // The two versions differ only in size and in where the count sits; the name follows the
    // four-byte count in both.
    LeBytes b(version == 1 ? 84 : 88);
    const size_t at = version == 1 ? 40 : 44;
    b.put<int32_t>(at, count).putText(at + 4, listName);
    return b;
}

// The bytes a rally beacon file of these gates and kinds holds.
std::string rallyFileBytes(const std::vector<DevGate>& gates, const std::vector<int>& kinds)
{
    std::wstring text;
    for (size_t i = 0; i < gates.size(); ++i)
    {
        // Filled as latitude and longitude of one end, then of the other.
        double ends[4];
        gateEndPointsSphere(gates[i].lat, gates[i].lon, gates[i].heading, 50, ends);
        char line[200];
        // Two lines per gate: the kind, then the four coordinates with 15 decimals. The comparison
        // is byte for byte, so spacing and line ends count too.
        std::snprintf(line, sizeof line, "%d\r\n%.15f, %.15f, %.15f, %.15f\r\n", kinds[i], ends[0], ends[1],
                      ends[2], ends[3]);
        // Widening char by char is enough here, because the line holds only ASCII.
        text += std::wstring(line, line + std::strlen(line));
    }
    return utf16File(text);
}

system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    // time_t has whole seconds, so the milliseconds are added afterwards.
    return system_clock::from_time_t(std::mktime(&tm)) + milliseconds(ms);
}

class RallyBeaconsTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        m_device = testenv::makeTempDir("device");
        m_readlog = testenv::makeTempDir("readlog");
        m_context.readDeviceRoot = wide(m_device);
        m_rally = std::make_unique<CRallyBeacons>(m_context, data());
        // The clock reads m_now at the time of the call, so a test moves time simply by changing
        // the member.
        m_rally->setClock([this] { return m_now; });
    }

    int newSession()
    {
        SessList_S s;
        s.raceType = RACE_RALLY;
        return addSession(s, {});
    }

    CString header(const LeBytes& bytes)
    {
        // The running number gives each header its own file, so several can exist side by side in
        // one test.
        const std::string path = m_readlog + "/R" + std::to_string(++m_headers) + ".DAT";
        bytes.writeTo(path);
        return wide(path);
    }

    std::string rallyFile(const CString& name) const
    {
        return testenv::readAll(m_data + "/RallyBeacon/" + narrow(name) + ".bcn");
    }

    std::string m_device;
    std::string m_readlog;
    int m_headers = 0;
    system_clock::time_point m_now = localTime(2024, 1, 31, 14, 25, 1, 7);
    ImportContext m_context;
    std::unique_ptr<CRallyBeacons> m_rally;
};

TEST_F(RallyBeaconsTest, ClosedAndOpenStagesByteForByte)
{
    struct Case
    {
        int openFlag;
        std::vector<int> kinds;
    };
    // In a closed stage the first gate is kind 0 and the rest are 3. In an open stage the first is
    // 1, the last 2 and those between 3.
    const Case cases[] = {{0, {0, 3, 3, 3}}, {1, {1, 3, 3, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.openFlag);
        writeDeviceFile(m_device, "RB1.BIN", deviceBeaconFile(c.openFlag, kStage));
        const int sessId = newSession();
        // Gives each case its own file name: _017 for the first, _027 for the second.
        m_now += milliseconds(10);
        m_rally->saveRallyBeacons(sessId, header(rallyHeader("RB1.BIN", 4)));
        const CString name = row(sessId).sName;
        EXPECT_EQ(name, CRallyBeacons::fileNameOf(m_now));
        EXPECT_EQ(rallyFile(name), rallyFileBytes(kStage, c.kinds));
    }
}

TEST_F(RallyBeaconsTest, OneGateAndTheHeadersCount)
{
    // The header's count decides how many gates are read; a single gate is never a finish.
    writeDeviceFile(m_device, "RB2.BIN", deviceBeaconFile(1, kStage));
    const int one = newSession();
    // The device file holds four gates, but the header, here in version 1, asks for one. As the
    // first gate of an open stage it gets kind 1, not 2.
    m_rally->saveRallyBeacons(one, header(rallyHeader("RB2.BIN", 1, 1)));
    EXPECT_EQ(rallyFile(row(one).sName), rallyFileBytes({kStage[0]}, {1}));

    const int two = newSession();
    m_now += milliseconds(1);
    m_rally->saveRallyBeacons(two, header(rallyHeader("RB2.BIN", 2)));
    // With a count of 2 the second gate is the last one read and becomes the finish, although the
    // device file goes on.
    EXPECT_EQ(rallyFile(row(two).sName), rallyFileBytes({kStage[0], kStage[1]}, {1, 2}));
}

TEST_F(RallyBeaconsTest, NamesCarryTheLocalTimeToTheMillisecond)
{
    EXPECT_EQ(CRallyBeacons::fileNameOf(localTime(2024, 1, 31, 14, 25, 1, 7)),
              CString(L"20240131_142501_007"));
    EXPECT_EQ(CRallyBeacons::fileNameOf(localTime(2023, 12, 3, 4, 5, 6, 999)),
              CString(L"20231203_040506_999"));

    writeDeviceFile(m_device, "RB1.BIN", deviceBeaconFile(0, kStage));
    const CString path = header(rallyHeader("RB1.BIN", 4));
    const int a = newSession();
    const int b = newSession();
    const int c = newSession();
    m_rally->saveRallyBeacons(a, path);
    m_now += milliseconds(300); // the same second
    m_rally->saveRallyBeacons(b, path);
    // The same millisecond again: the next free millisecond, not the other session's file.
    m_rally->saveRallyBeacons(c, path);
    EXPECT_EQ(row(a).sName, CString(L"20240131_142501_007"));
    EXPECT_EQ(row(b).sName, CString(L"20240131_142501_307"));
    // 307 is taken by session b, so c moves on to 308; both files hold the same gates.
    EXPECT_EQ(row(c).sName, CString(L"20240131_142501_308"));
    EXPECT_EQ(rallyFile(row(b).sName), rallyFile(row(c).sName));
}

TEST_F(RallyBeaconsTest, AListMissingFromTheDeviceGivesAFileWithoutGates)
{
    // Stored in lower case, while the header asks for RB3.BIN.
    writeDeviceFile(m_device, "rb3.bin", deviceBeaconFile(0, kStage));
    // Beside the device root, named from inside it.
    writeDeviceFile(std::filesystem::path(m_device).parent_path().string(), "RB4.BIN",
                    deviceBeaconFile(0, kStage));
    ImportContext wifi; // no device root

    struct Case
    {
        const char* what;
        CRallyBeacons* setup;
        CString header;
        bool gates;
    };
    // Same data folder and clock as m_rally, but a context without a device root, so there is
    // nowhere to look for the list.
    CRallyBeacons overWifi(wifi, data());
    overWifi.setClock([this] { return m_now; });
    const Case cases[] = {
        {"found without case", m_rally.get(), header(rallyHeader("RB3.BIN", 4)), true},
        {"not on the device", m_rally.get(), header(rallyHeader("RB9.BIN", 4)), false},
        {"outside the root", m_rally.get(), header(rallyHeader("../RB4.BIN", 4)), false},
        {"no device root", &overWifi, header(rallyHeader("RB3.BIN", 4)), false},
        {"no header", m_rally.get(), wide(m_readlog + "/missing.DAT"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int sessId = newSession();
        m_now += milliseconds(5);
        c.setup->saveRallyBeacons(sessId, c.header);
        const CString name = row(sessId).sName;
        EXPECT_EQ(name, CRallyBeacons::fileNameOf(m_now));
        // Without a list the session still gets a name and a file, which then holds just the
        // UTF-16 byte order mark.
        EXPECT_EQ(rallyFile(name), c.gates ? rallyFileBytes(kStage, {0, 3, 3, 3}) : std::string("\xFF\xFE"));
    }
}

TEST_F(RallyBeaconsTest, TheTrackAssignmentReadsTheGatesBack)
{
    writeDeviceFile(m_device, "RB1.BIN", deviceBeaconFile(1, kStage));
    const int sessId = newSession();
    m_rally->saveRallyBeacons(sessId, header(rallyHeader("RB1.BIN", 4)));

    CTrackBeaconFiles files(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                            CSessListDb::getInstance());
    CCurrentBeaconSet current;
    CTrackAssignment assignment(files, current);
    const SessList_S session = row(sessId);
    BeaconSet_S set;
    assignment.loadRallyBeacons(&session, false, &set);
    ASSERT_EQ(set.lines.size(), 4u);
    const int kinds[] = {1, 3, 3, 2};
    for (size_t i = 0; i < 4; ++i)
    {
        GateLine_S gate;
        // Five values parsed: the kind and four coordinates.
        EXPECT_EQ(parseGateLine(set.lines[i], &gate), 5);
        EXPECT_EQ(gate.type, kinds[i]);
        double ends[4];
        gateEndPointsSphere(kStage[i].lat, kStage[i].lon, kStage[i].heading, 50, ends);
        // The file keeps 15 decimals, so the values read back differ from the computed ones by far
        // less than this tolerance.
        EXPECT_NEAR(gate.lat1, ends[0], 1e-12);
        EXPECT_NEAR(gate.lon2, ends[3], 1e-12);
    }
}

TEST_F(RallyBeaconsTest, NothingWithoutASession)
{
    writeDeviceFile(m_device, "RB1.BIN", deviceBeaconFile(0, kStage));
    m_rally->saveRallyBeacons(0, header(rallyHeader("RB1.BIN", 4)));
    m_rally->saveRallyBeacons(99, header(rallyHeader("RB1.BIN", 4)));
    // The clock has not moved, so a file written for id 0 or for the unlisted id 99 would carry
    // this name.
    EXPECT_FALSE(std::filesystem::exists(m_data + "/RallyBeacon/" + narrow(CRallyBeacons::fileNameOf(m_now)) +
                                         ".bcn"));
}
} // namespace
