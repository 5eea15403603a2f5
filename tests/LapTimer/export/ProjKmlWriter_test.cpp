// The project KML exports on a real project file: goldens of the whole document, the selection
// exporter and the track exports per flag and by stretches, also in a comma-decimal locale; every
// file well-formed and read back by gpsbabel to the same coordinates.

#include "BabelReadBack.h"
#include "ProjExportFixture.h"

#include "ProjKmlExport.h"
#include "KmlIconOptions.h"
#include "hxlKmlWriter.h"
#include "hxlProjExport.h"

#include "support/Process.h"

#include <filesystem>

using namespace exporttest;

namespace
{
class ProjKmlTest : public ProjExportLocaleTest
{
protected:
    void check(const std::string& name)
    {
        const std::string text = testenv::readAll(file(name));
        expectGolden(text, name);
        const testenv::ProcessResult r = testenv::runProcess({"xmllint", "--noout", "--nonet", file(name)});
        EXPECT_EQ(r.exitCode, 0) << name << r.output;
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << name;
        EXPECT_TRUE(text.size() > 6 && text.compare(text.size() - 6, 6, "</kml>") == 0) << name;
        // Every line ends CR LF; a bare line feed only inside a way point's description.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        {
            if (text.compare(at, 7, "\nSpeed:") != 0)
            {
                ASSERT_EQ(text[at - 1], '\r') << name << " at " << at;
            }
        }
    }
};

TEST_P(ProjKmlTest, ExportsMatchTheirGoldens)
{
    ASSERT_TRUE(projExportKml(doc.get(), wfile("document.kml").c_str(), L"photo", L"icon"));
    check("document.kml");

    utList_C lines;
    utList_C pois;
    utList_C photos;
    fill(lines, {lineB, lineA});
    fill(pois, {pit, nullptr});
    fill(photos, {photo});
    hxlExportSettings_S settings(0);
    settings.outputPath.append(wfile("selection.kml").c_str());
    settings.filesFolder.append(L"files");
    settings.iconPrefix.append(L"icons");
    hxlProjExportKML_C exporter(nullptr, &settings, &lines, &pois, &photos);
    ASSERT_TRUE(exporter.exportFile());
    check("selection.kml");

    struct Case_S
    {
        const char* name;
        bool wayPoints;
        bool levelFilter;
        bool timeStamps;
    } cases[] = {
        {"tracks.kml", false, false, false},
        {"tracks-waypoints.kml", true, false, false},
        {"tracks-timestamps.kml", false, false, true},
        {"tracks-all.kml", true, true, true},
    };
    utList_C tracks;
    fill(tracks, {lineC, lineA, lineB});
    for (const Case_S& c : cases)
    {
        std::vector<int> progress;
        ASSERT_TRUE(projExportTracksKml(doc.get(), wfile(c.name).c_str(), tracks, c.wayPoints, c.levelFilter,
                                        c.timeStamps, [&](int p) { progress.push_back(p); }));
        check(c.name);
        const std::vector<int> expected = c.wayPoints ? std::vector<int>{33, 66, 100} : std::vector<int>();
        EXPECT_EQ(progress, expected) << c.name;
    }

    // In the lines' time order: b2..b3 of line B, then a1..a2 and a2..a3 of line A, whose shared
    // point a2 is written for both.
    utList_C stretches;
    fill(stretches, {b2, b3, a1, a2, a2, a3});
    ASSERT_TRUE(projExportTrackStretchesKml(doc.get(), wfile("stretches.kml").c_str(), tracks, stretches, true,
                                            false, true));
    check("stretches.kml");
}

LAPMIRA_INSTANTIATE_LOCALES(ProjKmlTest);

class ProjKmlFileTest : public ProjExportTest
{
};

TEST_F(ProjKmlFileTest, StylesPositionsAndTimesAreWrittenSoundly)
{
    ASSERT_TRUE(projExportKml(doc.get(), wfile("d.kml").c_str(), L"photo", L"icon"));
    const std::string text = testenv::readAll(file("d.kml"));
    EXPECT_NE(text.find("<kml xmlns=\"http://earth.google.com/kml/2.0\">"), std::string::npos);
    // Colour 0x00ff0000 without width; colour 0 gives no colour but its width 3.
    EXPECT_NE(text.find("<LineStyle>\r\n\t\t\t<color>00ff0000</color>\r\n\t\t</LineStyle>"), std::string::npos);
    EXPECT_NE(text.find("<LineStyle>\r\n\t\t\t<width>3</width>\r\n\t\t</LineStyle>"), std::string::npos);
    // -3000 is unset (0); -2999.5 is kept.
    EXPECT_NE(text.find("-0.500000,-33.500000,0.000000 -0.400000,-33.400000,-2999.500000 "), std::string::npos);
    // Names outside CDATA are escaped; the pop-up's photo and caption.
    EXPECT_NE(text.find("<name>Pit &amp; &lt;lane&gt; ]]&gt;</name>"), std::string::npos);
    EXPECT_NE(text.find("<img src=\"photo/p1.jpg\" /><br />The &lt;pit&gt;<br />"), std::string::npos);

    utList_C tracks;
    fill(tracks, {lineA});
    ASSERT_TRUE(projExportTracksKml(doc.get(), wfile("t.kml").c_str(), tracks, true, false, true));
    const std::string t = testenv::readAll(file("t.kml"));
    EXPECT_NE(t.find("<styleUrl>#wpIcon</styleUrl>"), std::string::npos);
    EXPECT_NE(t.find("<styleUrl>#taIcon</styleUrl>"), std::string::npos);
    EXPECT_NE(t.find("<timePosition>2024-01-02T03:04:06Z</timePosition>"), std::string::npos);
    EXPECT_NE(t.find("Time: 2024/01/02 03:04:05 \nSpeed: 36.000000"), std::string::npos);
}

TEST_F(ProjKmlFileTest, EmptyIconOptionsLeaveTheHrefOut)
{
    g_SetKmlWayPointIcon(L"");
    utList_C tracks;
    fill(tracks, {lineA});
    const bool written = projExportTracksKml(doc.get(), wfile("t.kml").c_str(), tracks, true, false, true);
    g_SetKmlWayPointIcon(L"http://maps.google.com/mapfiles/kml/shapes/placemark_square.png");
    ASSERT_TRUE(written);
    const std::string t = testenv::readAll(file("t.kml"));
    EXPECT_NE(t.find("<Style id=\"wpIcon\">\r\n\t\t<IconStyle>\r\n\t\t\t<scale>0.70</scale>\r\n\t\t\t<Icon>\r\n"
                     "\t\t\t</Icon>"),
              std::string::npos);
    EXPECT_NE(t.find("<href>http://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png</href>"),
              std::string::npos);
}

TEST_F(ProjKmlFileTest, LinesOfOtherProjectFilesBringTheirStyles)
{
    // A second project file whose line's style has the same name and id as one of this document.
    struct OtherProject : projtest::ProjectTest
    {
        void TestBody() override {}
    } other;
    other.SetUp();
    hxlLine_C* foreign = hxlCreateLine(other.doc.get(), L"Other", other.type, nullptr, nullptr);
    other.add(foreign, 9.0, 48.0);
    hxlStyle_C* style = hxlGetOwnStyle(other.doc.get(), foreign);
    style->m_nFColor = 0xff00ff00;
    style->save();
    utList_C tracks;
    fill(tracks, {lineA, foreign});
    ASSERT_TRUE(projExportTracksKml(doc.get(), wfile("o.kml").c_str(), tracks, false, false, false));
    const std::string t = testenv::readAll(file("o.kml"));
    const std::wstring name = style->getName();
    const std::string id = plat::wideToUtf8(name) + "_" + std::to_string(style->getId());
    // Every styleUrl names a Style of the file, and the foreign one got its own id.
    for (size_t at = t.find("<styleUrl>#"); at != std::string::npos; at = t.find("<styleUrl>#", at + 1))
    {
        const size_t end = t.find("</styleUrl>", at);
        const std::string ref = t.substr(at + 11, end - at - 11);
        EXPECT_NE(t.find("<Style id=\"" + ref + "\">"), std::string::npos) << ref;
    }
    EXPECT_NE(t.find("<color>ff00ff00</color>"), std::string::npos);
    EXPECT_NE(t.find("<styleUrl>#" + id + "_2</styleUrl>"), std::string::npos) << t;
    other.doc.reset();
}

TEST_F(ProjKmlFileTest, GpsbabelReadsTheLinesBack)
{
    utList_C tracks;
    fill(tracks, {lineA, lineB});
    ASSERT_TRUE(projExportTracksKml(doc.get(), wfile("g.kml").c_str(), tracks, false, false, false));
    const std::vector<BabelRow> rows = babelRead("kml", file("g.kml"));
    // Sorted by time: line B first.
    const hxlWayPoint_C* points[] = {b1, b2, b3, a1, a2, a3};
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_NEAR(babelNumber(rows[i], "Latitude"), points[i]->getLatitude(), 1e-6) << i;
        EXPECT_NEAR(babelNumber(rows[i], "Longitude"), points[i]->getLongitude(), 1e-6) << i;
    }
}

TEST_F(ProjKmlFileTest, AnEmptyLineListWritesNothing)
{
    utList_C none;
    EXPECT_FALSE(projExportTracksKml(doc.get(), wfile("n.kml").c_str(), none, true, true, true));
    EXPECT_FALSE(std::filesystem::exists(file("n.kml")));
}
} // namespace
