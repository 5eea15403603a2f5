// The project NMEA, track point, PCX5 and CSV writers on a real project file: goldens (also in a
// comma-decimal locale), the NMEA read back by gpsbabel, the values the formats are known by, and
// the failures every project writer shares.

#include "ProjExportFixture.h"

#include "ProjGpsExports.h"
#include "ProjKmlExport.h"
#include "ProjectExports.h"
#include "UserProjectExport.h"
#include "hxlCsvWriter.h"
#include "hxlFileTime.h"
#include "hxlGpxWriter.h"
#include "hxlPcx5Writer.h"
#include "zqUserProject.h"

#include "support/CommaDecimalLocale.h"
#include "support/Process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace exporttest;

namespace
{
std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from))
    {
        out.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    if (from < text.size())
        out.push_back(text.substr(from));
    return out;
}

class ProjGpsFilesTest : public ProjExportLocaleTest
{
protected:
    void SetUp() override
    {
        ProjExportLocaleTest::SetUp();
        fill(lines, {lineC, lineA, lineB});
    }
    utList_C lines;
};

TEST_P(ProjGpsFilesTest, FilesMatchTheirGoldens)
{
    ASSERT_TRUE(projExportNmea(wfile("tracks.nmea").c_str(), lines));
    expectGolden(testenv::readAll(file("tracks.nmea")), "tracks.nmea");
    ASSERT_TRUE(projExportTrackPoints(wfile("tracks.txt").c_str(), lines));
    expectGolden(testenv::readAll(file("tracks.txt")), "tracks.txt");
    ASSERT_TRUE(projExportPcx5(wfile("tracks.pcx5").c_str(), lines));
    expectGolden(testenv::readAll(file("tracks.pcx5")), "tracks.pcx5");
    ASSERT_TRUE(projExportCsv(wfile("tracks.csv").c_str(), lines, 480));
    expectGolden(testenv::readAll(file("tracks.csv")), "tracks.csv");
    ASSERT_TRUE(projExportCsvRcr(wfile("tracks-rcr.csv").c_str(), lines, -90));
    expectGolden(testenv::readAll(file("tracks-rcr.csv")), "tracks-rcr.csv");
}

LAPMIRA_INSTANTIATE_LOCALES(ProjGpsFilesTest);

class ProjGpsFileTest : public ProjExportTest
{
protected:
    void SetUp() override
    {
        ProjExportTest::SetUp();
        fill(lines, {lineC, lineA, lineB});
    }
    utList_C lines;
};

TEST_F(ProjGpsFileTest, NmeaSentencesCarryTheirValuesAndChecksums)
{
    ASSERT_TRUE(projExportNmea(wfile("n.nmea").c_str(), lines));
    const std::string text = testenv::readAll(file("n.nmea"));
    const std::vector<std::string> rows = crlfLines(text);
    ASSERT_EQ(rows.size(), 9u * 4u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (const std::string& row : rows)
    {
        // The checksum is the XOR of the body's bytes, checked here on its own.
        ASSERT_EQ(row[0], '$') << row;
        const size_t star = row.find('*');
        ASSERT_NE(star, std::string::npos) << row;
        unsigned sum = 0;
        for (size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(row[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        EXPECT_EQ(row.substr(star + 1), hex) << row;
    }
    // Lines in time order: B, then A, then the line without a time range.
    // Each point's fix sentence first, then its RMC.
    EXPECT_EQ(rows[0].substr(0, 44), "$GPGGA,014640.00,3330.0000,S,00030.0000,W,1,");
    EXPECT_EQ(rows[1].substr(0, 61), "$GPRMC,014640.00,A,3330.0000,S,00030.0000,W,2.699784,0.000000");
    // 25.5 and 25.05 degrees; 25.9999999 rounds to 60 minutes and carries; 36 km/h in knots; the
    // heading is the bearing from the way point before.
    EXPECT_EQ(rows[13].substr(0, 53), "$GPRMC,030405.00,A,2530.0000,N,12115.0000,E,19.438445");
    EXPECT_NE(rows[17].find(",2503.0000,N,12115.0060,E,0.000000,"), std::string::npos) << rows[17];
    EXPECT_NE(rows[20].find(",2600.0000,N,"), std::string::npos) << rows[20];
    EXPECT_EQ(rows[15], "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32");
    EXPECT_EQ(rows[16].substr(0, 24), "$GPGGA,030406.25,2503.00");
}

TEST_F(ProjGpsFileTest, GpsbabelReadsTheNmeaBack)
{
    ASSERT_TRUE(projExportNmea(wfile("b.nmea").c_str(), lines));
    const testenv::ProcessResult r = testenv::runProcess(
        {"gpsbabel", "-t", "-i", "nmea", "-f", file("b.nmea"), "-o", "unicsv,utc=0", "-F", file("b.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(testenv::readAll(file("b.csv")));
    std::string row;
    std::getline(in, row);
    // Every point once, in order: each point's fix sentence leads its group.
    const hxlWayPoint_C* points[] = {b1, b2, b3, a1, a2, a3, c1, c2, c3};
    int n = 0;
    for (; std::getline(in, row) && n < 9; ++n)
    {
        std::vector<std::string> cells;
        std::istringstream cellsIn(row);
        for (std::string cell; std::getline(cellsIn, cell, ',');)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 3u) << row;
        EXPECT_NEAR(std::atof(cells[1].c_str()), points[n]->getLatitude(), 1e-6) << row;
        EXPECT_NEAR(std::atof(cells[2].c_str()), points[n]->getLongitude(), 1e-6) << row;
    }
    EXPECT_EQ(n, 9);
}

TEST_F(ProjGpsFileTest, TrackPointPcx5AndCsvRowsAreTheFormatsOwn)
{
    ASSERT_TRUE(projExportTrackPoints(wfile("t.txt").c_str(), lines));
    const std::vector<std::string> tp = crlfLines(testenv::readAll(file("t.txt")));
    ASSERT_EQ(tp.size(), 6u + 9u);
    EXPECT_EQ(tp[5], "0");
    EXPECT_EQ(tp[9], "25.500000,121.250000,0,328,45293.127836,2024/01/02,03:04:05");

    ASSERT_TRUE(projExportPcx5(wfile("p.pcx5").c_str(), lines));
    const std::string pcx = testenv::readAll(file("p.pcx5"));
    EXPECT_EQ(pcx.substr(0, 3), "\xEF\xBB\xBF");
    // Latitude and longitude 0 are south and west here.
    EXPECT_NE(pcx.find("T  S0 0.00000 W0 0.00000 02-JAN-24 01:46:42 12\r\n"), std::string::npos) << pcx;
    EXPECT_NE(pcx.find("\r\nH  TN Run & <fast> ]]> end\r\n"), std::string::npos);

    ASSERT_TRUE(projExportCsvRcr(wfile("r.csv").c_str(), lines, 60));
    const std::vector<std::string> rcr = crlfLines(testenv::readAll(file("r.csv")));
    ASSERT_EQ(rcr.size(), 10u);
    // Unpadded dates; the via point's row is a "B" row; every row FIXED.
    EXPECT_EQ(rcr[5].substr(0, 56), "5,B,2024/1/2,3:4:6,2024/1/2,4:4:6,FIXED,25.050000,N,121.");
    ASSERT_TRUE(projExportCsv(wfile("c.csv").c_str(), lines, 0));
    const std::vector<std::string> csv = crlfLines(testenv::readAll(file("c.csv")));
    // The last point of a line repeats the heading of the row before it.
    auto heading = [&](int row) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(csv[static_cast<size_t>(row)]);
        for (std::string cell; std::getline(cellsIn, cell, ',');)
            cells.push_back(cell);
        return cells.at(16);
    };
    EXPECT_NE(heading(1), "0.000000");
    EXPECT_EQ(heading(3), heading(2));
    EXPECT_EQ(heading(6), heading(5));
}

// The date and time text is built once per second: rows in the same second, across midnight and
// back to an earlier second must each carry their own.
TEST_F(ProjGpsFileTest, DateColumnsFollowEveryRowsSecond)
{
    const struct
    {
        int64_t seconds;
        uint32_t ms;
        const char* csv;
        const char* pcx5;
    } rows[] = {
        {1704153599, 500, "2024/1/1,23:59:59,2024/1/2,0:59:59,500,", "01-JAN-24 23:59:59 "},
        {1704153599, 900, "2024/1/1,23:59:59,2024/1/2,0:59:59,900,", "01-JAN-24 23:59:59 "},
        {1704153600, 250, "2024/1/2,0:0:0,2024/1/2,1:0:0,250,", "02-JAN-24 00:00:00 "},
        {1704153599, 0, "2024/1/1,23:59:59,2024/1/2,0:59:59,0,", "01-JAN-24 23:59:59 "},
    };
    hxlCsvWriter_C csv(60, 0);
    hxlPcx5Writer_C pcx5;
    ASSERT_TRUE(csv.open(wfile("d.csv").c_str()));
    ASSERT_TRUE(pcx5.open(wfile("d.pcx5").c_str()));
    csv.writeHeader();
    for (const auto& row : rows)
    {
        hxlFileTime_S t{};
        t.setUnixTime(row.seconds, row.ms);
        csv.writeRow(1, 0, 1, 1, 0, t.high, t.low, 0, 0, 0, 0, 0, 0, false);
        pcx5.writePoint(1, 1, 0, t.high, t.low);
    }
    ASSERT_TRUE(csv.save());
    ASSERT_TRUE(pcx5.save());
    const std::vector<std::string> csvRows = crlfLines(testenv::readAll(file("d.csv")));
    const std::vector<std::string> pcxRows = crlfLines(testenv::readAll(file("d.pcx5")));
    ASSERT_EQ(csvRows.size(), 1 + std::size(rows));
    ASSERT_GE(pcxRows.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const std::string expected = std::to_string(i + 1) + ",1,FIXED," + rows[i].csv;
        EXPECT_EQ(csvRows[i + 1].substr(0, expected.size()), expected);
        const std::string& pcxRow = pcxRows[pcxRows.size() - std::size(rows) + i];
        EXPECT_NE(pcxRow.find(rows[i].pcx5), std::string::npos) << pcxRow;
    }
}

TEST_F(ProjGpsFileTest, CsvFixTexts)
{
    // A way point's fix value is its negated negative order (less 0x10000 from 0x10000 on), never
    // negative, so every row of the project's CSV says FIXED.
    b1->setOrder(-1, true);
    a1->setOrder(-(0x10000 + 4), true);
    EXPECT_EQ(b1->getFixValue(), 1);
    EXPECT_EQ(a1->getFixValue(), 4);
    EXPECT_EQ(a2->getFixValue(), 0);
    ASSERT_TRUE(projExportCsv(wfile("f.csv").c_str(), lines, 0));
    const std::vector<std::string> rows = crlfLines(testenv::readAll(file("f.csv")));
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(",FIXED,"), std::string::npos) << rows[i];
    // The texts of negative values: the first flag of the magnitude that is set.
    const std::pair<int, const char*> texts[] = {{0, "FIXED"},   {5, "FIXED"},       {-1, "NO FIX"},
                                                 {-6, "SPS"},    {-4, "DGPS"},       {-8, "PPS"},
                                                 {-0x30, "RTK"}, {-0x40, "Estimated (dead reckoning)"},
                                                 {-0x100, "Simulator"}, {-0x200, "FIXED"}};
    for (const auto& [fix, text] : texts)
        EXPECT_STREQ(hxlCsvWriter_C::fixText(fix), text) << fix;
}

TEST_F(ProjGpsFileTest, EveryWriterFailsCleanly)
{
    utList_C none;
    utList_C pois;
    const std::wstring fresh = wfile("none");
    EXPECT_FALSE(projExportNmea(fresh.c_str(), none));
    EXPECT_FALSE(projExportTrackPoints(fresh.c_str(), none));
    EXPECT_FALSE(projExportPcx5(fresh.c_str(), none));
    EXPECT_FALSE(projExportCsv(fresh.c_str(), none, 0));
    EXPECT_FALSE(projExportCsvRcr(fresh.c_str(), none, 0));
    EXPECT_FALSE(projExportTracksKml(doc.get(), fresh.c_str(), none, false, false, false));
    EXPECT_FALSE(std::filesystem::exists(file("none")));

    // A target that cannot be replaced (a folder holding a file) stays as it was, and no
    // temporary file is left beside it.
    const std::string target = file("busy");
    std::filesystem::create_directory(target);
    std::ofstream(target + "/old") << "old";
    const std::wstring busy = wfile("busy");
    EXPECT_FALSE(projExportNmea(busy.c_str(), lines));
    EXPECT_FALSE(projExportTrackPoints(busy.c_str(), lines));
    EXPECT_FALSE(projExportPcx5(busy.c_str(), lines));
    EXPECT_FALSE(projExportCsv(busy.c_str(), lines, 0));
    EXPECT_FALSE(projExportCsvRcr(busy.c_str(), lines, 0));
    EXPECT_FALSE(projExportTracksKml(doc.get(), busy.c_str(), lines, true, false, true));
    EXPECT_FALSE(projExportKml(doc.get(), busy.c_str(), nullptr, nullptr));
    EXPECT_FALSE(projExportGpx(doc.get(), busy.c_str(), lines, pois, nullptr, nullptr, 1, 0, false, 0));
    EXPECT_EQ(testenv::readAll(target + "/old"), "old");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"busy"});
}

TEST_F(ProjGpsFileTest, TheUserProjectForwardsWhileOpenAndInstalled)
{
    zqUserProject_C project;
    const std::string folder = testenv::makeTempDir("userproj") + "/";
    ASSERT_TRUE(project.create(plat::utf8ToWide(folder).c_str(), 0));
    utList_C pois;
    userProjectExport_V* exporter = &projectGpsExports();
    EXPECT_TRUE(project.exportNmea(exporter, wfile("u.nmea").c_str(), lines));
    EXPECT_TRUE(project.exportCsvRcr(exporter, wfile("u.csv").c_str(), lines, 0));
    EXPECT_TRUE(
        project.exportGpx(exporter, wfile("u.gpx").c_str(), lines, pois, nullptr, nullptr, 1, 0, false));
    ASSERT_TRUE(projExportNmea(wfile("d.nmea").c_str(), lines));
    EXPECT_EQ(testenv::readAll(file("u.nmea")), testenv::readAll(file("d.nmea")));
    EXPECT_FALSE(project.exportPcx5(nullptr, wfile("v.pcx5").c_str(), lines));
    project.reset();
    EXPECT_FALSE(project.exportPcx5(exporter, wfile("w.pcx5").c_str(), lines));
    EXPECT_FALSE(std::filesystem::exists(file("v.pcx5")) || std::filesystem::exists(file("w.pcx5")));
}
} // namespace
