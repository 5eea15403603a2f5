// The project GPX writer on a real project file: goldens per flavour, also in a comma-decimal
// locale, read back by gpsbabel and xmllint, and its failures.

#include "BabelReadBack.h"
#include "ProjExportFixture.h"

#include "hxlGpxWriter.h"

#include "support/Process.h"


using namespace exporttest;

namespace
{
void expectWellFormed(const std::string& path)
{
    const testenv::ProcessResult r = testenv::runProcess({"xmllint", "--noout", "--nonet", path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A namespace error leaves the exit code at 0: only its report shows it.
    EXPECT_EQ(r.output, "") << path;
}

class ProjGpxTest : public ProjExportLocaleTest
{
protected:
    std::string gpx(const std::string& name, int flavour, int asRoutes, int offset, bool withPois = true)
    {
        utList_C lines;
        utList_C pois;
        fill(lines, {lineA, lineB, lineC});
        if (withPois)
            fill(pois, {pit, start});
        EXPECT_TRUE(projExportGpx(doc.get(), wfile(name).c_str(), lines, pois, descField, nullptr, flavour, asRoutes,
                                  false, offset));
        return testenv::readAll(file(name));
    }
};

TEST_P(ProjGpxTest, FlavoursMatchTheirGoldens)
{
    struct Case_S
    {
        const char* name;
        int flavour;
        int asRoutes;
        int offset;
    } cases[] = {
        {"flavour4.gpx", 4, 0, 0},
        {"flavour5.gpx", 5, 0, 0},
        {"gpx11.gpx", 1, 0, 0},
        {"gpx11-local.gpx", 1, 0, 60},
        {"routes.gpx", 5, 1, 0},
    };
    for (const Case_S& c : cases)
    {
        const std::string text = gpx(c.name, c.flavour, c.asRoutes, c.offset);
        expectGolden(text, c.name);
        expectWellFormed(file(c.name));
        // Every flavour's tracks are read by an independent reader.
        if (c.asRoutes == 0)
        {
            EXPECT_GE(babelRead("gpx", file(c.name)).size(), 6u) << c.name;
        }
    }
}

LAPMIRA_INSTANTIATE_LOCALES(ProjGpxTest);

class ProjGpxFileTest : public ProjExportTest
{
};

TEST_F(ProjGpxFileTest, PointsCarryTheirValuesAndTimes)
{
    utList_C lines;
    utList_C pois;
    fill(lines, {lineA});
    ASSERT_TRUE(projExportGpx(doc.get(), wfile("a.gpx").c_str(), lines, pois, descField, nullptr, 1, 0, false, 60));
    const std::string text = testenv::readAll(file("a.gpx"));
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
    EXPECT_NE(text.find("creator=\"Lapmira local\""), std::string::npos);
    // The shifted time says which zone it is in.
    EXPECT_NE(text.find("<time>2024-01-02T04:04:05.000+01:00</time>"), std::string::npos);
    EXPECT_NE(text.find("<time>2024-01-02T04:04:06.250+01:00</time>"), std::string::npos);
    // Heart rate 72.6 is written 72; 0.9 truncates to 0 and writes none.
    EXPECT_NE(text.find("<gpxtpx:hr>72</gpxtpx:hr>"), std::string::npos);
    EXPECT_EQ(text.find("<gpxtpx:hr>0</gpxtpx:hr>"), std::string::npos);
    // -5000 is no height; 0 is one.
    EXPECT_NE(text.find("<ele>0.000000</ele>"), std::string::npos);
    EXPECT_EQ(text.find("<ele>-5000"), std::string::npos);
    // The via point names its way point, with its description value.
    EXPECT_NE(text.find("<name><![CDATA[Start]]></name>\r\n<desc><![CDATA[Grid]]></desc>"), std::string::npos) << text;
    // "]]>" in a name does not end its CDATA section early.
    EXPECT_NE(text.find("<name><![CDATA[Run & <fast> ]]]]><![CDATA[> end]]></name>"), std::string::npos);
    EXPECT_TRUE(text.size() >= 6 && text.compare(text.size() - 6, 6, "</gpx>") == 0);
}

TEST_F(ProjGpxFileTest, EmptyListsGiveTheHeaderAndTheEnd)
{
    utList_C none;
    ASSERT_TRUE(projExportGpx(doc.get(), wfile("e.gpx").c_str(), none, none, nullptr, nullptr, 1, 0, false, 0));
    const std::string text = testenv::readAll(file("e.gpx"));
    EXPECT_EQ(text.substr(text.size() - 52), "<time>2024-06-01T12:00:00Z</time></metadata>\r\n</gpx>");
    expectWellFormed(file("e.gpx"));
}

TEST_F(ProjGpxFileTest, GpsbabelReadsTheTracksBack)
{
    utList_C lines;
    utList_C pois;
    fill(lines, {lineA, lineB});
    ASSERT_TRUE(projExportGpx(doc.get(), wfile("b.gpx").c_str(), lines, pois, nullptr, nullptr, 1, 0, false, 0));
    const std::vector<BabelRow> rows = babelRead("gpx", file("b.gpx"));
    const hxlWayPoint_C* points[] = {a1, a2, a3, b1, b2, b3};
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(babelNumber(rows[i], "Latitude"), points[i]->getLatitude(), 1e-6);
        EXPECT_NEAR(babelNumber(rows[i], "Longitude"), points[i]->getLongitude(), 1e-6);
    }
    EXPECT_EQ(rows[1].at("Time"), "03:04:06.250");
}
} // namespace
