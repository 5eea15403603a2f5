/*
 * Builds binary gate files in memory, writes them to disk and checks what the gate reader, the
 * converter and the text writers make of them. Most tests follow one path: a list of gates becomes
 * a byte image through bcnx, the fixture writes it to the test's own folder, and the file's path
 * goes to the code under test. The byte-exact text tests run once in the C locale and once in one
 * with decimal commas, since the output must be the same in both. The description tests need no
 * file and fill a TrackMap_S row directly.
 */
#include "BeaconFiles.h"

#include "GeoCalc.h"

#include "Platform/Utf.h"
#include "support/CommaDecimalLocale.h"
#include "support/Files.h"
#include "support/LeBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// The tests fill this by position, so the member order matters: {3, 1, 0, 0, 10, 0} is a gate of
// type 3 at latitude 1, longitude 0, heading 0, with width 10 and color 0.
struct Gate
{
    int32_t type;
    double lat;
    double lon;
    float heading;
    int32_t width;
    int32_t color;
};

// A gate file as the catalogue lays it out; `count` overrides the header's count.
constexpr int32_t kGateCount = INT32_MIN;

// The default count is INT32_MIN rather than 0 or -1, so that zero and negative counts can be
// passed as real header values. The header takes 180 bytes, with the count in its last four, and
// each gate adds 64 bytes.
testenv::LeBytes bcnx(const std::vector<Gate>& gates, int32_t count = kGateCount)
{
    testenv::LeBytes b(180);
    b.put<int32_t>(0, 7)
        .putText(8, "header name")
        .put<int32_t>(176, count == kGateCount ? int32_t(gates.size()) : count);
    for (size_t i = 0; i < gates.size(); ++i)
    {
        // Gate 0 starts at 180 and gate 1 at 244, so a file with one gate is 244 bytes long. The
        // name fills bytes 4 to 35 of a record, which is why the latitude sits at the unaligned
        // offset 36.
        const size_t at = 180 + 64 * i;
        b.put<int32_t>(at, gates[i].type)
            .putText(at + 4, "ignored name")
            .put<double>(at + 36, gates[i].lat)
            .put<double>(at + 44, gates[i].lon)
            .put<float>(at + 52, gates[i].heading)
            .put<int32_t>(at + 56, gates[i].width)
            .put<int32_t>(at + 60, gates[i].color);
    }
    return b;
}

// The expected text gets the little-endian byte order mark in front, because the files are
// compared as raw bytes.
std::string utf16File(const std::wstring& text)
{
    return "\xFF\xFE" + plat::wideToUtf16le(text);
}

CString wide(const std::string& path)
{
    return CString(plat::utf8ToWide(path));
}

class BeaconFilesTest : public testing::Test
{
protected:
    void SetUp() override { m_dir = testenv::makeTempDir("bcn"); }

    // Hands back the narrow path; the functions under test take a wide one, so callers pass it
    // through wide().
    std::string write(const std::string& name, const testenv::LeBytes& bytes)
    {
        const std::string path = m_dir + "/" + name;
        bytes.writeTo(path);
        return path;
    }

    std::string m_dir;
};

// Type 0 becomes "Start/Finish", 1 "Start", 2 "Finish", and type 3 gates are numbered S1, S2 in
// file order. The latitude serves as each gate's mark: in the second case the file holds 1, 2, 3,
// 4 with the finish second, and the table must hold 1, 3, 4, 2.
TEST_F(BeaconFilesTest, ReaderPutsStartFirstSplitsInFileOrderAndFinishLast)
{
    struct Case
    {
        std::vector<Gate> gates;
        std::vector<std::string> names; // the table's order
        std::vector<double> lats;
    };
    const Case cases[] = {
        {{{3, 1, 0, 0, 10, 0}, {0, 2, 0, 0, 10, 0}, {3, 3, 0, 0, 10, 0}},
         {"Start/Finish", "S1", "S2"},
         {2, 1, 3}},
        {{{1, 1, 0, 0, 10, 0}, {2, 2, 0, 0, 10, 0}, {3, 3, 0, 0, 10, 0}, {3, 4, 0, 0, 10, 0}},
         {"Start", "S1", "S2", "Finish"},
         {1, 3, 4, 2}},
    };
    for (const Case& c : cases)
    {
        const std::string path = write("order.bcnx", bcnx(c.gates));
        // readBcnFile is given no table length, so the caller must always provide room for
        // kMaxBeacons entries.
        Beacon_S table[kMaxBeacons] = {};
        ASSERT_EQ(readBcnFile(wide(path), table), int(c.gates.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            EXPECT_EQ(table[i].name, c.names[i]) << i;
            EXPECT_EQ(table[i].lat, c.lats[i]) << i;
        }
    }

    // Every field of an entry arrives, the heading widened from its float.
    const std::string path =
        write("fields.bcnx", bcnx({{0, 24.123456789, 121.987654321, 271.5f, 15, 0x00FF00}}));
    Beacon_S table[kMaxBeacons] = {};
    ASSERT_EQ(readBcnFile(wide(path), table), 1);
    EXPECT_EQ(table[0].type, 0);
    EXPECT_EQ(table[0].lat, 24.123456789);
    EXPECT_EQ(table[0].lon, 121.987654321);
    // 271.5 has an exact float form, so widening it to double loses nothing and the exact
    // comparison holds.
    EXPECT_EQ(table[0].heading, 271.5);
    EXPECT_EQ(table[0].width, 15);
    EXPECT_EQ(table[0].color, 0x00FF00);
}

TEST_F(BeaconFilesTest, HostileSizesAndCountsStayInsideTheTableAndTheFile)
{
    std::vector<Gate> many(130, Gate{3, 1, 2, 0, 10, 0});
    struct Case
    {
        const char* what;
        testenv::LeBytes bytes;
        int expected;
    };
    // The result is limited by the header's count, the whole records in the file and the table.
    // One byte short of 244 leaves no whole record, so the answer is 0; a count of 5 over two
    // records gives 2. The count 0x7FFFFFFF would overflow 32 bits if multiplied by the record
    // size, yet must still give the one gate that is there.
    const Case cases[] = {
        {"243 bytes", bcnx({{0, 1, 2, 0, 10, 0}}).resize(243), 0},
        {"244 bytes", bcnx({{0, 1, 2, 0, 10, 0}}), 1},
        {"count above the table", bcnx(many, 200), kMaxBeacons},
        {"count above the entries", bcnx({{0, 1, 2, 0, 10, 0}, {3, 1, 2, 0, 10, 0}}, 5), 2},
        {"huge count", bcnx({{0, 1, 2, 0, 10, 0}}, 0x7FFFFFFF), 1},
        {"negative count", bcnx({{0, 1, 2, 0, 10, 0}}, -3), 0},
        {"zero count", bcnx({{0, 1, 2, 0, 10, 0}}, 0), 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = write("hostile.bcnx", c.bytes);
        // One record past the table shows any write beyond it.
        std::vector<Beacon_S> table(kMaxBeacons + 1);
        table[kMaxBeacons].type = 77;
        EXPECT_EQ(readBcnFile(wide(path), table.data()), c.expected) << c.what;
        EXPECT_EQ(table[kMaxBeacons].type, 77) << c.what;
    }
    Beacon_S table[kMaxBeacons] = {};
    // A missing file gives 0, the same answer as a file without gates, so the count alone does not
    // tell the two apart.
    EXPECT_EQ(readBcnFile(wide(m_dir + "/missing.bcnx"), table), 0);

    // A source without gates leaves no target behind.
    write("short.bcnx", bcnx({{0, 1, 2, 0, 10, 0}}).resize(243));
    convertBcnToBcns(wide(m_dir + "/short.bcnx"), wide(m_dir + "/short.bcns"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/short.bcns"));
    EXPECT_TRUE(textBcnOfBcn(wide(m_dir + "/short.bcnx")).IsEmpty());
}

TEST_F(BeaconFilesTest, GatesOffTheGlobeOrOfNoSensibleWidthAreLeftOutAndTheOthersLoad)
{
    const double nan = std::nan("");
    // Only the first and last gates are usable; each of the others breaks one field. The NaN
    // entries matter because every ordered comparison with NaN is false, so a check that only
    // rejects values below or above a limit would let them through.
    const std::vector<Gate> gates = {
        {3, 48.1, 11.1, 90, 10, 0},      {3, nan, 11.0, 90, 10, 0},  {3, 48.0, 1e30, 90, 10, 0},
        {3, 95.0, 11.0, 90, 10, 0},      {3, 48.0, 11.0, NAN, 10, 0}, {3, 48.0, 11.0, 90, -5, 0},
        {3, 48.0, 11.0, 90, 0x7FFFFFFF, 0}, {0, 48.2, 11.2, 90, 12, 0},
    };
    const std::string path = write("bad.bcnx", bcnx(gates));
    Beacon_S table[kMaxBeacons] = {};
    ASSERT_EQ(readBcnFile(wide(path), table), 2);
    // Numbering happens after the bad gates are dropped: the type 0 gate moves to the front from
    // the last place, and the one remaining split is S1.
    EXPECT_EQ(table[0].type, 0);
    EXPECT_EQ(table[0].lat, 48.2);
    EXPECT_STREQ(table[1].name, "S1");
    EXPECT_EQ(table[1].lat, 48.1);

    // Nothing but bad gates: no gates, no file.
    write("allbad.bcnx", bcnx({gates[1], gates[2]}));
    convertBcnToBcns(wide(m_dir + "/allbad.bcnx"), wide(m_dir + "/allbad.bcns"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/allbad.bcns"));
}

// The result is two latitude and longitude pairs, the east end first for heading 0. On the equator
// a degree of longitude is as long as a degree of latitude, so one factor of about 111195 metres
// serves both axes. Half the width, 10 metres, is then about 0.0000899322 degrees, and each end
// may be off by at most a millimetre per axis.
TEST_F(BeaconFilesTest, GateEndsOfATwentyMetreGateLieTenMetresEastAndWest)
{
    double ends[4];
    gateEndPointsSphere(0, 0, 0, 20, ends);
    const double metresPerDegree = 6371000.0 * std::numbers::pi / 180.0;
    const double exactLon = 10.0 / metresPerDegree;
    EXPECT_LT(std::fabs(ends[0]) * metresPerDegree, 0.001);
    EXPECT_LT(std::fabs(ends[1] - exactLon) * metresPerDegree, 0.001);
    EXPECT_LT(std::fabs(ends[2]) * metresPerDegree, 0.001);
    EXPECT_LT(std::fabs(ends[3] + exactLon) * metresPerDegree, 0.001);
}

// The parameter is true for the decimal-comma locale. A machine without such a locale skips that
// run and gives the reason. The test framework calls TearDown after a skip too, so the
// process-wide locale does not leak into later tests.
class BeaconTextTest : public BeaconFilesTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        BeaconFilesTest::SetUp();
        std::string why;
        if (GetParam() && !testenv::useCommaDecimalLocale(why))
            GTEST_SKIP() << why;
    }
    void TearDown() override { testenv::useCLocale(); }
};

TEST_P(BeaconTextTest, GateFilesAreByteExact)
{
    const std::string src =
        write("track.bcnx", bcnx({{3, 24.5, 121.25, 30.0f, 12, 0}, {0, 0, 0, 0.0f, 20, 0}}));

    convertBcnToBcns(wide(src), wide(m_dir + "/17.bcns"));
    // The type 0 gate is second in the source but first in the output. Each line holds the type,
    // both end points and the heading. For the other gate, 12 wide with heading 30, the first end
    // lies 6 metres away at bearing 120, so 3 metres south: 24.5 becomes 24.4999730203. The track
    // folder's form checked below leaves the heading out and puts the type on its own line.
    EXPECT_EQ(
        testenv::readAll(m_dir + "/17.bcns"),
        utf16File(L"0, 0.0000000000, 0.0000899322, 0.0000000000, -0.0000899322, 0.0000000000\r\n"
                  L"3, 24.4999730203, 121.2500513540, 24.5000269796, 121.2499486460, 30.0000000000\r\n"));

    // The track folder's file.
    EXPECT_EQ(textBcnOfBcn(wide(src)),
              CString(L"0\r\n0.0000000000,0.0000899322,0.0000000000,-0.0000899322\r\n"
                      L"3\r\n24.4999730203,121.2500513540,24.5000269796,121.2499486460\r\n"));
}

TEST_P(BeaconTextTest, DescriptionHoldsTheStoredBoxAndTheDisplayName)
{
    TrackMap_S row;
    row.countryCode = L"JPN";
    row.boundary = L"{\"LBLat\":34.8,\"LBLon\":138.9,\"RTLat\":34.85,\"RTLon\":138.95}";
    row.fName = L"{\"EN\":\"Fuji\",\"JA\":\"\u5bcc\u58eb\"}";
    // The box is stored as lower left and upper right corners but written as upper left, then
    // lower right: RTLat, LBLon, LBLat, RTLon.
    EXPECT_EQ(trackDescriptionText(row),
              CString(L"bound\r\n34.8500000000\r\n138.9000000000\r\n34.8000000000\r\n138.9500000000\r\n"
                      L"angle\r\n0\r\nname\r\nFuji (\u5bcc\u58eb)\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Locales, BeaconTextTest, testing::Bool(), [](const auto& info) {
    return info.param ? std::string("CommaDecimal") : std::string("C");
});

TEST_F(BeaconFilesTest, DisplayNameTakesTheLocalNameOfTheTracksCountry)
{
    struct Case
    {
        const wchar_t* country;
        const wchar_t* names;
        const wchar_t* display;
    };
    // The English name is required: without it the result is empty, even when a Japanese one
    // exists. The local name is added in brackets only if it belongs to the track's country and is
    // a string, so the number under "DE" is ignored. Text that is not JSON gives an empty name.
    const Case cases[] = {
        {L"JPN", L"{\"EN\":\"A\",\"JA\":\"B\"}", L"A (B)"},
        {L"ITA", L"{\"EN\":\"A\",\"JA\":\"B\"}", L"A"},
        {L"ITA", L"{\"JA\":\"B\"}", L""},
        {L"TWN", L"{\"EN\":\"A\",\"ZH_TW\":\"T\"}", L"A (T)"},
        {L"CHN", L"{\"EN\":\"A\",\"ZH_CN\":\"C\"}", L"A (C)"},
        {L"GER", L"{\"EN\":\"A\",\"DE\":5}", L"A"},
        {L"GER", L"not json", L""},
    };
    for (const Case& c : cases)
    {
        TrackMap_S row;
        row.countryCode = c.country;
        row.fName = c.names;
        // Box values that are absent are written as 0. LBLat is the third number of the text, so
        // the 1 appears there.
        row.boundary = L"{\"LBLat\":1}";
        EXPECT_EQ(trackDescriptionText(row).str(),
                  std::wstring(L"bound\r\n0.0000000000\r\n0.0000000000\r\n1.0000000000\r\n0.0000000000\r\n"
                               L"angle\r\n0\r\nname\r\n") +
                      c.display + L"\r\n")
            << c.names << " " << c.country;
    }
}

TEST_F(BeaconFilesTest, ConversionNeedsASourceAndABcnsTarget)
{
    const std::string src = write("t.bcnx", bcnx({{0, 1, 2, 0, 10, 0}}));
    convertBcnToBcns(wide(src), wide(m_dir + "/t.txt"));
    convertBcnToBcns(wide(m_dir + "/none.bcnx"), wide(m_dir + "/n.bcns"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/t.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/n.bcns"));

    // ".bcns" at the very start of the target does not count.
    const auto cwd = std::filesystem::current_path();
    // The target has to be exactly ".bcns" with no folder before it, so the working folder is
    // moved for this one call. It belongs to the whole process and is put back before the check.
    std::filesystem::current_path(m_dir);
    convertBcnToBcns(wide(src), L".bcns");
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/.bcns"));
}
} // namespace
