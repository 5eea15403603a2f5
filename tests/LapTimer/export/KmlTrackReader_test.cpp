// The KML reader over small files, and over the project's own KML read back to the same
// coordinates.

#include "ProjExportFixture.h"

#include "KmlTrackReader.h"
#include "LogPointList.h"
#include "ProjKmlExport.h"

#include "support/Files.h"

#include <fstream>

using namespace exporttest;

namespace
{
// Stands in for the current time: the points read from these files carry no time of their own and
// all get this one.
constexpr int64_t kNow = 1700000000;

class KmlTrackReaderTest : public testing::Test
{
protected:
    int read(const std::string& text, CLogPointList& points)
    {
        const std::string path = dir + "/in.kml";
        // Binary mode keeps line breaks such as \r\n as the test wrote them. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before the
        // reader opens it.
        std::ofstream(path, std::ios::binary) << text;
        CKmlTrackReader reader([] { return kNow; });
        return reader.readFile(plat::utf8ToWide(path).c_str(), points);
    }
    static std::string kml(const std::string& body)
    {
        return "<?xml version=\"1.0\"?><kml xmlns=\"http://earth.google.com/kml/2.0\">" + body + "</kml>";
    }
    std::string dir = testenv::makeTempDir("kmlread");
};

// Text that is not XML gives 11 and a root other than kml gives 13. A kml root without a Document
// is no error, but nothing is read from it, not even a Placemark directly below the root.
TEST_F(KmlTrackReaderTest, WholeFileResults)
{
    struct Case_S
    {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"not XML", "this is <not xml", 11},
        {"Document root", "<?xml version=\"1.0\"?><Document><Placemark><Point><coordinates>1,2,3</coordinates>"
                          "</Point></Placemark></Document>",
         13},
        {"kml without Document", kml(""), 0},
        {"Placemark under the root", kml("<Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark>"),
         0},
    };
    for (const Case_S& c : cases)
    {
        CLogPointList points(false);
        EXPECT_EQ(read(c.text, points), c.result) << c.what;
        EXPECT_EQ(points.getCount(), 0) << c.what;
    }
}

// Of the line's five tuples four are kept, and of the Point's two tuples only the first, which
// makes five points in all. Line points have type 0 and the Point's has type 2. The Placemark's
// name goes to its first point only, and a Placemark without geometry adds nothing.
TEST_F(KmlTrackReaderTest, LineStringsAndPointsBecomePoints)
{
    CLogPointList points(false);
    ASSERT_EQ(read(kml("<Document><Folder><Placemark><name>Lap</name><LineString><coordinates>"
                       "121.5,25.0,10 121.6,25.1 200,25,0\n\t121.7,25.2,-1\r\n121.8,25.3"
                       "</coordinates></LineString></Placemark></Folder>"
                       "<Placemark><name>Flag</name><Point><coordinates>\n8.5,47.25,400 9,48</coordinates>"
                       "</Point></Placemark><Placemark><name>Nothing</name></Placemark></Document>"),
                   points),
              0);
    ASSERT_EQ(points.getCount(), 5);
    struct Expect_S
    {
        double lon, lat;
        float height;
        int type;
        const wchar_t* name;
    } expected[] = {
        {121.5, 25.0, 10, 0, L"Lap"},
        // No height of its own: the one before it.
        {121.6, 25.1, 10, 0, nullptr},
        // 200,25,0 is off the globe and skipped; a line break separates tuples.
        {121.7, 25.2, -1, 0, nullptr},
        {121.8, 25.3, -1, 0, nullptr},
        {8.5, 47.25, 400, 2, L"Flag"},
    };
    for (int i = 0; i < 5; ++i)
    {
        const LogPoint_S& p = points.at(i);
        EXPECT_DOUBLE_EQ(p.lon, expected[i].lon) << i;
        EXPECT_DOUBLE_EQ(p.lat, expected[i].lat) << i;
        EXPECT_FLOAT_EQ(p.height, expected[i].height) << i;
        EXPECT_EQ(p.type, expected[i].type) << i;
        EXPECT_EQ(p.valid, 1) << i;
        EXPECT_EQ(p.time, kNow) << i;
        // An unnamed point may hold a null name or an empty one; both count as no name.
        if (expected[i].name)
            EXPECT_STREQ(p.name, expected[i].name) << i;
        else
            EXPECT_TRUE(!p.name || !*p.name) << i;
    }
}

// Heights are stored as float, whose largest value is about 3.403e38. 1e300, -1e39, nan and inf
// therefore count as missing and take over the 10 of the point before them, while the point itself
// is kept. 3.4e38 still fits and is stored.
TEST_F(KmlTrackReaderTest, AHeightBeyondSinglePrecisionIsNoHeight)
{
    CLogPointList points(false);
    ASSERT_EQ(read(kml("<Document><Placemark><LineString><coordinates>"
                       "1,2,10 1,2.1,1e300 1,2.2,-1e39 1,2.3,nan 1,2.4,inf 1,2.5,3.4e38"
                       "</coordinates></LineString></Placemark></Document>"),
                   points),
              0);
    ASSERT_EQ(points.getCount(), 6);
    for (int i = 1; i < 5; ++i)
        EXPECT_FLOAT_EQ(points.at(i).height, 10.0f) << i;
    EXPECT_FLOAT_EQ(points.at(5).height, 3.4e38f);
}

// A Placemark below the Document and kMaxDepth - 1 folders is still found. At 100000 folders the
// reader must neither run out of stack nor report an error: it returns 0 and leaves out what lies
// too deep.
TEST_F(KmlTrackReaderTest, NestingIsReadUpToItsLimit)
{
    auto nested = [](int folders) {
        std::string open;
        std::string close;
        for (int i = 0; i < folders; ++i)
        {
            open += "<Folder>";
            close += "</Folder>";
        }
        return kml("<Document>" + open + "<Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark>" +
                   close + "</Document>");
    };
    CLogPointList shallow(false);
    ASSERT_EQ(read(nested(CKmlTrackReader::kMaxDepth - 1), shallow), 0);
    EXPECT_EQ(shallow.getCount(), 1);
    CLogPointList deep(false);
    ASSERT_EQ(read(nested(100000), deep), 0);
    EXPECT_EQ(deep.getCount(), 0);
}

class KmlReadBackTest : public ProjExportTest
{
};

// Goes the whole way round: the project's tracks are written as KML and then read by the reader
// under test. The tolerance of 1e-6 degrees allows for the decimals lost in the text.
TEST_F(KmlReadBackTest, TheProjectsKmlReadsBackToTheSameCoordinates)
{
    utList_C tracks;
    fill(tracks, {lineA, lineB});
    ASSERT_TRUE(projExportTracksKml(doc.get(), wfile("r.kml").c_str(), tracks, false, false, false));
    CLogPointList points(false);
    CKmlTrackReader reader([] { return kNow; });
    ASSERT_EQ(reader.readFile(wfile("r.kml").c_str(), points), 0);
    // Sorted by time, line B first; the via point's placemark comes before the tracks.
    const hxlWayPoint_C* expected[] = {b1, b2, b3, a1, a2, a3};
    // One via point and three points for each of the two lines; the via point at index 0 shifts
    // the expected track points by one.
    ASSERT_EQ(points.getCount(), 7);
    EXPECT_DOUBLE_EQ(points.at(0).lon, start->getLongitude());
    EXPECT_STREQ(points.at(0).name, L"Start");
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(points.at(i + 1).lat, expected[i]->getLatitude(), 1e-6) << i;
        EXPECT_NEAR(points.at(i + 1).lon, expected[i]->getLongitude(), 1e-6) << i;
    }
    EXPECT_STREQ(points.at(1).name, L"Warm-up");
    // These are b1 and b2; the second shows that a negative height with a fraction survives the
    // trip.
    EXPECT_FLOAT_EQ(points.at(1).height, 0.0f);
    EXPECT_FLOAT_EQ(points.at(2).height, -2999.5f);
}
} // namespace
