/*
 * Builds flash dumps of 64 KB sectors with the fixture's Sector and Rec helpers, writes them to a
 * file and decodes them with CLogDumpParser. A sector starts with a layout mask, and settings
 * entries in the data can change it, so each record is read with the layout in force at that
 * place. Markers add gx, gy and gz to the last point kept before them. Results go either into a
 * CLogPointList, which converts and may filter, or into a CMtkLogRecordList, which keeps every
 * field. One test also runs CMtkChunkParser on the same file.
 */
#include "LogDumpParser.h"

#include "MtkChunkParser.h"
#include "MtkFlashFixture.h"
#include "Platform/Utf.h"
#include "Platform/mfc/File.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace mtkfixture;

namespace
{
// Has no height, speed or rcr, so points read with this layout must show 0 there even though the
// Rec carries values.
constexpr uint32_t kSecondLayout = F_UTC | F_VALID | F_LAT | F_LON | F_MS;
constexpr uint32_t kSatLayout =
    F_UTC | F_VALID | F_LAT | F_LON | F_SID | F_ELE | F_AZI | F_SNR | F_RCR | F_MS;
constexpr uint32_t kT0 = 1700000000;

// The three arguments are what the tests vary; the remaining values are fixed so that the expected
// rows can repeat them.
Rec basic(uint32_t utc, uint16_t valid, uint16_t rcr)
{
    Rec r;
    r.utc = utc;
    r.valid = valid;
    r.lat = 45.5;
    r.lon = 7.25;
    r.height = 300.5f;
    r.speed = 88.0f;
    r.rcr = rcr;
    return r;
}

// Sector 1: a basic layout changed halfway by a settings entry; checksummed and unchecksummed
// records, markers of every length. Sector 2: records with satellite blocks.
Sector firstSector()
{
    Sector s(BASIC);
    s.entry(5, 1234); // a setting that does not touch the layout
    const Rec a = basic(kT0, 2, 1);
    s.record(BASIC, a, Sector::xorOf(s.fields(BASIC, a)) ^ 0x5A); // '*' at once: checksum ignored
    // After the four letters come three values of four characters each: "+012", "-034" and " 056"
    // give 12, -34 and 56 for the point before.
    s.marker("NKVG+012-034 056", 16);
    const Rec b = basic(kT0 + 1, 1, 0x8);
    s.record(BASIC, b, Sector::xorOf(s.fields(BASIC, b)), {0x11}); // one stray byte, right sum
    const Rec c = basic(kT0 + 2, 2, 0);
    // The same stray byte as in the record before, but with the sum off by one bit. Here the sum
    // does decide, and the point is dropped.
    s.record(BASIC, c, Sector::xorOf(s.fields(BASIC, c)) ^ 1, {0x11}); // one stray byte, wrong sum
    s.marker("NKVP", 16).marker("NKVX", 46);
    // Entry 2 replaces the layout; the records after it are written and read with the new mask.
    s.entry(2, kSecondLayout);
    Rec d = basic(kT0 + 3, 2, 0);
    d.ms = 250;
    s.record(kSecondLayout, d, 0x00);
    Rec e = d;
    e.utc = kT0 + 4;
    // The fields have no '*' behind them, so they must not become a point. Parsing has to resume
    // after the entry, with the layout unchanged by entry 3.
    s.raw(s.fields(kSecondLayout, e)).entry(3, 99); // cut short by an entry
    Rec f = d;
    f.utc = kT0 + 5;
    f.ms = 500;
    s.record(kSecondLayout, f);
    return s;
}

Sector secondSector(bool goodSeparator)
{
    Sector s(kSatLayout, goodSeparator);
    s.marker("NKVG0001000200 3", 16); // no point yet in this sector: changes nothing
    Rec g;
    g.utc = kT0 + 10;
    g.valid = 4;
    g.lat = 46.0;
    g.lon = 8.0;
    g.sats = {{12, 1, 45, 270, 38}, {7, 0, 10, 90, 20}};
    g.rcr = 2;
    g.ms = 750;
    s.record(kSatLayout, g);
    Rec h = g;
    h.utc = kT0 + 11;
    h.sats.clear();
    // A count byte of 255 with no satellites behind it. The point must still come out with rcr 4
    // and ms 1, so 255 may not be taken as a number of entries to step over.
    h.satCountByte = 255;
    h.rcr = 4;
    h.ms = 1;
    s.record(kSatLayout, h);
    return s;
}

class LogDumpParserTest : public ::testing::Test
{
protected:
    // Returns the number of points that parseDump reports. Each call writes its own dump file and
    // uses a new parser, so no position or layout carries over between cases.
    int parse(const testenv::LeBytes& bytes, CLogPointList& list)
    {
        const std::string path = testenv::makeTempDir("flash") + "/dump.bin";
        bytes.writeTo(path);
        CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
        CLogDumpParser parser(&file, -1);
        return parser.parseDump(list);
    }
};

TEST_F(LogDumpParserTest, DecodesTwoSectorDump)
{
    CLogPointList list(false);
    // Four points from the first sector and two from the second. kT0 + 2 is missing for its wrong
    // checksum and kT0 + 4 because it was cut short.
    ASSERT_EQ(parse(dump({firstSector(), secondSector(true)}), list), 6);
    ASSERT_EQ(list.getCount(), 6);

    struct Expect
    {
        int64_t time;
        int valid, type;
        double lat;
        float height, rcr;
        int ms, gx, gy, gz;
    } expect[] = {
        {kT0, 2, 0, 45.5, 300.5f, 1, 0, 12, -34, 56},  {kT0 + 1, 0, 1, 45.5, 300.5f, 8, 0, 0, 0, 0},
        {kT0 + 3, 2, 0, 45.5, 0.0f, 0, 250, 0, 0, 0},  {kT0 + 5, 2, 0, 45.5, 0.0f, 0, 500, 0, 0, 0},
        {kT0 + 10, 4, 0, 46.0, 0.0f, 2, 750, 0, 0, 0}, {kT0 + 11, 4, 0, 46.0, 0.0f, 4, 1, 0, 0, 0},
    };
    // In a point list the raw validity 1 comes out as 0, and the rcr value 8 gives type 1, where
    // 0, 1, 2 and 4 give type 0. The second sector's first marker must not reach back to the point
    // at kT0 + 5, whose gx, gy and gz stay 0.
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const LogPoint_S& p = list.at(i);
        const Expect& x = expect[i];
        EXPECT_EQ(p.time, x.time);
        EXPECT_EQ(p.valid, x.valid);
        EXPECT_EQ(p.type, x.type);
        EXPECT_DOUBLE_EQ(p.lat, x.lat);
        EXPECT_FLOAT_EQ(p.height, x.height);
        EXPECT_FLOAT_EQ(p.rcr, x.rcr);
        EXPECT_EQ(p.ms, x.ms);
        EXPECT_EQ(p.gx, x.gx);
        EXPECT_EQ(p.gy, x.gy);
        EXPECT_EQ(p.gz, x.gz);
    }
    EXPECT_DOUBLE_EQ(list.at(0).lon, 7.25);
    EXPECT_FLOAT_EQ(list.at(0).speed, 88.0f);
    EXPECT_DOUBLE_EQ(list.at(5).lon, 8.0);
}

TEST_F(LogDumpParserTest, OnlyWholeSectorsUpToTheFirstRejectedOne)
{
    const testenv::LeBytes good = dump({firstSector(), secondSector(true)});
    // Only complete sectors of 65536 bytes are read: 65535 bytes give nothing, and 65000 extra
    // bytes after the first sector add nothing to its 4 points. A sector with a bad separator ends
    // the parse, but points from the sectors before it are kept.
    struct Case
    {
        const char* what;
        testenv::LeBytes bytes;
        int points;
    } cases[] = {
        {"one byte short of a sector", testenv::LeBytes(good).resize(65535), 0},
        {"empty file", testenv::LeBytes(), 0},
        {"second sector with a bad separator", dump({firstSector(), secondSector(false)}), 4},
        {"first sector bad: later ones unread", dump({secondSector(false), firstSector()}), 0},
        {"trailing partial sector", testenv::LeBytes(good).resize(65536 + 65000), 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLogPointList list(false);
        EXPECT_EQ(parse(c.bytes, list), c.points);
        EXPECT_EQ(list.getCount(), c.points);
    }
}

TEST_F(LogDumpParserTest, FilteredListDropsPointsAndMarkerFindsTheLastKeptOne)
{
    Sector s(BASIC);
    const Rec kept = basic(1500000000, 2, 0);
    s.record(BASIC, kept);
    s.record(BASIC, basic(1500000001, 1, 0)); // no fix: the filter drops it
    // The record just before the marker was filtered out, so the values have to go to the earlier,
    // kept point.
    s.marker("NKVG 100 200-300", 16);
    CLogPointList list(true);
    EXPECT_EQ(parse(dump({s}), list), 1);
    EXPECT_EQ(list.at(0).gx, 100);
    EXPECT_EQ(list.at(0).gz, -300);
}

TEST_F(LogDumpParserTest, HostileSectorsEndCleanly)
{
    struct Case
    {
        const char* what;
        Sector sector;
        int points;
    };
    std::vector<Case> cases;
    {
        Sector s(BASIC);
        // The basic fields need 32 bytes and only 20 are left.
        s.at(65536 - 20).raw(s.fields(BASIC, basic(kT0, 2, 0))); // fields cut by the sector end
        cases.push_back({"record past the end", s, 0});
    }
    {
        Sector s(F_UTC | F_SID | F_ELE | F_AZI | F_SNR);
        s.raw({1, 0, 0, 0, 9, 1, 254, 0}); // 254 satellites of 10 bytes from near the end
        // 254 entries of 10 bytes need 2540 bytes, but only 300 remain up to the end of the
        // sector.
        s.at(65536 - 300).raw({1, 0, 0, 0, 9, 1, 254, 0});
        cases.push_back({"satellite count beyond the sector", s, 0});
    }
    {
        Sector s(BASIC);
        s.at(65536 - 35).raw(s.fields(BASIC, basic(kT0, 2, 0))).raw({0x11, '*'});
        cases.push_back({"'*' as the last byte after a stray byte", s, 0});
    }
    {
        Sector s(0);
        s.raw({0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 2, 0, 0, 0, 0, 0, 0, 0, 0});
        cases.push_back({"empty layout before a broken entry", s, 0});
    }
    {
        Sector s(0);
        // With no fields in the layout, a '*' and its checksum byte form a whole record, so two
        // pairs give two empty points.
        s.raw({'*', 0, '*', 0});
        cases.push_back({"empty layout records", s, 2});
    }
    {
        Sector s(0xFFFFFFFFu);
        // 64 zero bytes are exactly the standard size of all fields with no satellites; the bits
        // above 19 add nothing. The XOR of zeros is 0, which matches the checksum byte.
        s.raw(std::vector<uint8_t>(64, 0)).raw({'*', 0});
        cases.push_back({"every mask bit set", s, 1});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLogPointList list(false);
        EXPECT_EQ(parse(dump({c.sector}), list), c.points);
    }

    // Random bytes and random damage to a good sector: any result, but no crash or hang.
    std::mt19937 rng(117);
    const Sector good = firstSector();
    for (int round = 0; round < 40; ++round)
    {
        // Odd rounds damage a good sector in up to 200 places; even rounds use a random layout and
        // overwrite far more.
        Sector s = round % 2 ? good : Sector(rng());
        std::vector<uint8_t> bytes = s.bytes();
        const int flips = round % 2 ? 200 : 65536;
        for (int i = 0; i < flips; ++i)
            bytes[512 + rng() % (65536 - 512)] =
                static_cast<uint8_t>(round % 4 == 0 ? "*\xAA\xBB"[rng() % 3] : rng());
        testenv::LeBytes b;
        b.bytes() = bytes;
        CLogPointList list(false);
        EXPECT_GE(parse(b, list), 0);
    }
}

TEST_F(LogDumpParserTest, FillsFullRecordsWithEveryField)
{
    constexpr uint32_t kAll = 0xFFFFF;
    Sector s(kAll);
    Rec r;
    r.utc = kT0;
    r.valid = 2;
    r.lat = -33.5;
    r.lon = 151.25;
    r.height = 12.5f;
    r.speed = 42.0f;
    r.heading = 270.5f;
    r.dsta = 17;
    r.dage = 1.5f;
    r.pdop = 180;
    r.hdop = 95;
    r.vdop = 150;
    r.satsUsed = 2;
    r.satsInView = 9;
    r.sats = {{12, 1, -5, 270, 38}, {7, 0, 60, 90, 20}};
    r.rcr = 0x9;
    r.ms = 125;
    r.dist = 1234.5;
    // The values may be padded with spaces: "  -1", "  +2" and "   3" are read as -1, 2 and 3.
    s.record(kAll, r).marker("NKVG  -1  +2   3", 16);
    Rec second = r;
    second.utc = kT0 + 1;
    second.valid = 1;
    second.sats.clear();
    s.record(kAll, second, 0, {0x11}); // wrong checksum after a stray byte: dropped

    const std::string path = testenv::makeTempDir("flash") + "/dump.bin";
    dump({s, firstSector()}).writeTo(path);
    CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CLogDumpParser parser(&file, -1);
    CMtkLogRecordList list;
    // One record from the full sector, whose second one is dropped, and four from firstSector.
    ASSERT_EQ(parser.parseDump(list), 5);

    const MtkLogRecord_S& x = list.at(0);
    EXPECT_EQ(x.utc, kT0);
    EXPECT_EQ(x.valid, 2u);
    EXPECT_DOUBLE_EQ(x.lat, -33.5);
    EXPECT_DOUBLE_EQ(x.lon, 151.25);
    EXPECT_FLOAT_EQ(x.height, 12.5f);
    EXPECT_FLOAT_EQ(x.speed, 42.0f);
    EXPECT_FLOAT_EQ(x.heading, 270.5f);
    EXPECT_EQ(x.dsta, 17);
    EXPECT_FLOAT_EQ(x.dage, 1.5f);
    EXPECT_EQ(x.pdop, 180);
    EXPECT_EQ(x.hdop, 95);
    EXPECT_EQ(x.vdop, 150);
    EXPECT_EQ(x.satsUsed, 2);
    EXPECT_EQ(x.satsInView, 9);
    ASSERT_EQ(x.satellites.size(), 2u);
    // The flag for "used in the fix" is stored in the id itself, so the bare number 12 has to be
    // combined with it. Satellite 7 was not used and keeps its plain id.
    EXPECT_EQ(x.satellites[0].id, 12 | MtkSatellite_S::kUsedInFix);
    EXPECT_EQ(x.satellites[0].ele, -5);
    EXPECT_EQ(x.satellites[0].azi, 270);
    EXPECT_EQ(x.satellites[0].snr, 38);
    EXPECT_EQ(x.satellites[1].id, 7);
    EXPECT_EQ(x.rcr, 0x9u);
    EXPECT_EQ(x.ms, 125);
    EXPECT_DOUBLE_EQ(x.dist, 1234.5);
    EXPECT_EQ(x.gx, -1);
    EXPECT_EQ(x.gy, 2);
    EXPECT_EQ(x.gz, 3);
    // The second sector's records follow, with their own layout and marker.
    EXPECT_EQ(list.at(1).utc, kT0);
    EXPECT_EQ(list.at(1).gx, 12);
    // The same record appears as 0 in a point list.
    EXPECT_EQ(list.at(2).valid, 1u); // full records keep the raw validity bits
    EXPECT_EQ(list.at(4).ms, 500);
}

TEST_F(LogDumpParserTest, SatelliteCountsAreInViewThenInUse)
{
    // The count field as a logger writes it: 12 satellites in view, 7 of them used in the fix.
    constexpr uint32_t kLayout = F_UTC | F_VALID | F_NSAT | F_RCR;
    // Written byte by byte instead of through a Rec, so that the order of the two counts is fixed
    // here: offset 6 holds the 12 in view and offset 7 the 7 in use.
    testenv::LeBytes fields(10);
    fields.put<uint32_t>(0, kT0).put<uint16_t>(4, 2).put<uint8_t>(6, 12).put<uint8_t>(7, 7).put<uint16_t>(8,
                                                                                                          1);
    Sector s(kLayout);
    s.raw(fields.bytes()).raw({'*', Sector::xorOf(fields.bytes())});
    const std::string path = testenv::makeTempDir("flash") + "/dump.bin";
    dump({s}).writeTo(path);

    CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CMtkLogRecordList bySector, byChunk;
    CLogDumpParser sectorParser(&file, -1);
    ASSERT_EQ(sectorParser.parseDump(bySector), 1);
    CMtkChunkParser chunkParser(&file);
    ASSERT_EQ(chunkParser.parseDump(byChunk), 1);
    // Both parsers must agree on the order. The text turns it round, used before in view, and pads
    // the used count to two characters: " 7/12".
    for (CMtkLogRecordList* list : {&bySector, &byChunk})
    {
        const MtkLogRecord_S& r = list->at(0);
        EXPECT_EQ(r.satsInView, 12);
        EXPECT_EQ(r.satsUsed, 7);
        EXPECT_EQ(r.satCountText(), " 7/12");
        LogContent_S content;
        // With only this field selected, the CSV line holds just the row number and the satellite
        // counts.
        content.nsat = 1;
        EXPECT_NE(list->csvText(content, 0, false).find(", NSAT(USED/VIEW)\r\n1,  7/12\r\n"),
                  std::string::npos);
    }
}

TEST_F(LogDumpParserTest, RefusedSectorIsNamedInTheDebugLog)
{
    testenv::DebugLogCapture log;
    CLogPointList list(false);
    // Sectors are numbered from 0, so the refused third one is named as sector 2, and the six
    // points before it still count.
    EXPECT_EQ(parse(dump({firstSector(), secondSector(true), secondSector(false)}), list), 6);
    EXPECT_NE(log.text().find(L"sector 2 refused"), std::wstring::npos) << log.text();
    log.clear();
    CMtkLogRecordList records;
    const std::string path = testenv::makeTempDir("flash") + "/dump.bin";
    dump({secondSector(false)}).writeTo(path);
    CFile file(plat::utf8ToWide(path).c_str(), CFile::modeRead | CFile::typeBinary);
    CLogDumpParser parser(&file, -1);
    EXPECT_EQ(parser.parseDump(records), 0);
    EXPECT_NE(log.text().find(L"sector 0 refused"), std::wstring::npos) << log.text();
}

TEST_F(LogDumpParserTest, FileNotOpenAddsNothing)
{
    // Never opened, so both forms of parseDump must give 0 and parseSector false instead of trying
    // to read.
    CFile file;
    CLogDumpParser parser(&file, -1);
    CLogPointList list(false);
    EXPECT_EQ(parser.parseDump(list), 0);
    EXPECT_FALSE(parser.parseSector(list));
    CMtkLogRecordList records;
    EXPECT_EQ(parser.parseDump(records), 0);
}
} // namespace
