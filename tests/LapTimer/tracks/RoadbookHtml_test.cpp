// The printable roadbook page: whole pages against reviewed golden files, and the rules that
// matter checked one by one.

#include "RoadbookHtml.h"

#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "RoadbookNameFile.h"
#include "SessPackageFormat.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguage.h"
#include "support/Files.h"
#include "support/Golden.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
Roadbook_S row(int type, double split, double sector, double heading, const wchar_t* name,
               const wchar_t* note)
{
    Roadbook_S r;
    // The file tests below use a session with this same id, so these rows are found as its own.
    r.sessId = 3;
    r.beaconType = type;
    r.splitDist = split;
    r.sectorDist = sector;
    // The latitude follows the split distance, which gives rows with different splits different
    // positions: a split of 12.345 adds 0.12345 degrees.
    r.lat = 24.123456 + split / 100;
    r.lon = 121.654321;
    r.heading = heading;
    r.width = 30;
    r.name = name;
    r.note = note;
    return r;
}

// Start, three splits (one index 3), a start/finish gate without symbol, finish.
std::vector<Roadbook_S> sixRows()
{
    // The sectors add up to the finish's split: 1.2 + 2.3 + 8.845 + 0.655 + 2.5 = 15.5. The first
    // three headings sit near rounding edges, which the cell test relies on.
    return {row(1, 0, 0, 359.6, L"Start", L"Go"),     row(3, 1.2, 1.2, 0.4, L"Bridge", L"Keep left"),
            row(3, 3.5, 2.3, 89.5, L"Ford", L"Slow"), row(3, 12.345, 8.845, 180, L"Crest", L"Jump"),
            row(0, 13.0, 0.655, 270, L"Loop", L""),   row(2, 15.5, 2.5, 45, L"Finish", L"Stop")};
}

bool contains(const CString& text, const wchar_t* part)
{
    return text.str().find(part) != std::wstring::npos;
}

size_t countOf(const CString& text, const wchar_t* part)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping occurrences are counted too.
    for (size_t at = text.str().find(part); at != std::wstring::npos; at = text.str().find(part, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(RoadbookHtmlTest, GoldenPages)
{
    // Five rows just fill one page block and six start a second, so the golden pages cover both
    // sides of the break.
    std::vector<Roadbook_S> five = sixRows();
    five.pop_back();
    struct Case
    {
        const char* golden;
        const std::vector<Roadbook_S>* rows;
        int unit;
    };
    const std::vector<Roadbook_S> six = sixRows();
    // The cases hold pointers to five and six, so both vectors have to outlive this loop.
    for (const Case& c : {Case{"roadbook_5_metric.html", &five, CUnitSetting::DIST_METRIC},
                          Case{"roadbook_5_imperial.html", &five, CUnitSetting::DIST_IMPERIAL},
                          Case{"roadbook_6_metric.html", &six, CUnitSetting::DIST_METRIC},
                          Case{"roadbook_6_imperial.html", &six, CUnitSetting::DIST_IMPERIAL}})
        testenv::expectGolden("LapTimer/tracks/golden", c.golden,
                              buildRoadbookHtml(*c.rows, L"Stage 3", c.unit));
}

// Six rows make a block of five and a block of one, with one separator between them. Both blocks
// show 15.50, the split of the last row, so the total is that of the whole roadbook and not of the
// block.
TEST(RoadbookHtmlTest, PageBlocksOfFiveUnderTheSameTotal)
{
    const CString six = buildRoadbookHtml(sixRows(), L"Stage 3", CUnitSetting::DIST_METRIC);
    EXPECT_EQ(1u, countOf(six, L"</table><br><br><br><br>\n"));
    EXPECT_EQ(2u, countOf(six, L"<b>15.50</b></font> km</td>"));
    EXPECT_TRUE(contains(six, L"</table><br><br><br><br>\n<table width='702' cellspacing='0'"));
    EXPECT_TRUE(contains(six, L"<font size='6'><b>2</b></font></h1></td>"));
    EXPECT_EQ(6u, countOf(six, L"<td width='234'></td>\n")); // DIRECTION stays empty
    // 24 is the length of this closing text (8 + 1 + 7 + 1 + 7), so the two must change together.
    EXPECT_EQ(L"</table>\n</body>\n</html>", six.str().substr(six.GetLength() - 24));

    std::vector<Roadbook_S> five = sixRows();
    five.pop_back();
    EXPECT_EQ(0u, countOf(buildRoadbookHtml(five, L"x", 0), L"<br><br><br><br>"));
    // No rows give an empty text, not a page frame without rows; the empty file in the last test
    // of this group follows the same rule.
    EXPECT_TRUE(buildRoadbookHtml({}, L"x", 0).IsEmpty());
}

TEST(RoadbookHtmlTest, CellsShowSymbolsUnitsAndRoundedHeadings)
{
    const std::vector<Roadbook_S> rows = sixRows();
    struct Case
    {
        int index;
        int unit;
        const wchar_t* part;
    };
    // Type 3 shows the row's index, while type 0 shows an empty symbol whatever its index. For
    // index 3, 12.345 km prints as 12.35 and 12.345 / 1.609344 = 7.67 mi, and its sector of 8.845
    // km is 5.50 mi. The unit decides which figure is large and which comes second.
    for (const Case& c : {
             Case{0, 0, L"<font size='7'><b>S</b></font> Start</td>"},
             Case{5, 0, L"<font size='7'><b>F</b></font> Finish</td>"},
             Case{3, 0, L"<font size='7'><b>3</b></font> Crest</td>"},
             Case{4, 0, L"<font size='7'><b></b></font> Loop</td>"},
             Case{3, 0, L"<font size='7'><b>12.35</b></font> km<br>7.67 mi</td>"},
             Case{3, 1, L"<font size='7'><b>7.67</b></font> mi<br>12.35 km</td>"},
             Case{3, 1, L"<font size='5'><b>5.50</b></font> mi</p>"},
         })
    {
        const CString cell =
            buildRoadbookDistanceCell(&rows[static_cast<size_t>(c.index)], c.index, 234, 160, c.unit);
        EXPECT_TRUE(contains(cell, c.part)) << plat::wideToUtf8(c.part);
    }
    // Rounding does not wrap: 359.6 becomes 360 and not 0, while 0.4 becomes 0 and 89.5 becomes
    // 90.
    for (const auto& [index, dir] :
         {std::pair{0, L"C.360\u00B0"}, std::pair{1, L"C.0\u00B0"}, std::pair{2, L"C.90\u00B0"}})
        EXPECT_TRUE(contains(buildRoadbookObservationCell(&rows[static_cast<size_t>(index)], 234, 160), dir));
    // A null row gives an empty cell text, so a caller may ask for a cell that has no row.
    EXPECT_TRUE(buildRoadbookDistanceCell(nullptr, 0, 234, 160, 0).IsEmpty());
    EXPECT_TRUE(buildRoadbookObservationCell(nullptr, 234, 160).IsEmpty());
}

// Name, note and stage title take separate ways into the page, so each needs its own check. The
// exact entities also show that nothing is escaped twice, as "&amp;lt;" would be.
TEST(RoadbookHtmlTest, PackageTextsAreEscaped)
{
    std::vector<Roadbook_S> rows = {row(1, 0, 0, 0, L"<b>&\"", L"<script>x</script>")};
    const CString page = buildRoadbookHtml(rows, L"<i>Stage</i>", 0);
    EXPECT_TRUE(contains(page, L"&lt;b&gt;&amp;&quot;"));
    EXPECT_TRUE(contains(page, L"&lt;script&gt;x&lt;/script&gt;"));
    EXPECT_TRUE(contains(page, L"&lt;i&gt;Stage&lt;/i&gt;"));
    // The whole name is searched for because the page's own markup contains plain <b> tags.
    EXPECT_FALSE(contains(page, L"<b>&\""));
    EXPECT_FALSE(contains(page, L"<script>"));
}

TEST(RoadbookHtmlTest, HeadingsAreInTheDisplayLanguageOfTheMomentItIsWritten)
{
    testenv::DisplayLanguage language;
    const std::vector<Roadbook_S> rows = sixRows();
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        language.switchTo(lang);
        const CString page = buildRoadbookHtml(rows, L"Stage 3", 0);
        // ROADBOOK, DISTANCE, DIRECTION, OBSERVATION once per page block, TOTAL and PARTIAL per row.
        const size_t perBlock[] = {2, 2, 2, 2, 6, 6};
        // The ids run in the order of perBlock, so id - 2620 is its index. The first four headings
        // appear twice because six rows make two blocks.
        for (int id = 2620; id <= 2625; ++id)
        {
            const std::wstring text = testenv::langTextIn(lang, id);
            EXPECT_EQ(perBlock[id - 2620], countOf(page, text.c_str())) << lang << " " << id;
            // The English text must be gone after a switch, except where a language uses the same
            // word as English; there the check would fail on a correct page.
            if (lang != kLangEnglishUS && text != testenv::langTextIn(kLangEnglishUS, id))
            {
                EXPECT_FALSE(contains(page, testenv::langTextIn(kLangEnglishUS, id).c_str())) << lang << " " << id;
            }
        }
    }
    // This needs the loop to have ended on a language whose heading is the English one.
    EXPECT_TRUE(contains(buildRoadbookHtml(rows, L"Stage 3", 0), L"<b>OBSERVATION</b>"));
}

// The workspace, the database and the unit setting are shared by the whole process, so SetUp
// points them at a new folder for each test.
class RoadbookHtmlFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("rbhtml");
        std::filesystem::create_directories(m_workspace + "/sessions");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_workspace)));
        std::filesystem::create_directories(plat::wideToUtf8(getRallyFolder().str()));
        // writeRoadbookHtml takes no unit argument, so the shared setting is fixed here to match
        // the unit 0 used in the comparison below.
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
        m_session.id = 3;
        m_session.raceType = RACE_RALLY;
        m_session.sName = L"R3";
    }
    CString out(const char* name) const { return CString(plat::utf8ToWide(m_workspace + "/" + name)); }

    std::string m_workspace;
    SessList_S m_session;
};

TEST_F(RoadbookHtmlFileTest, WritesTheSessionsRowsAsUtf16WithItsRoadbookName)
{
    const std::vector<Roadbook_S> rows = sixRows();
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(rows.data(), 6));
    // The name is saved under R3, the sName of m_session, and that is how the page gets its title
    // "Mountain".
    ASSERT_TRUE(saveRoadbookName(L"R3", L"Mountain"));
    ASSERT_TRUE(writeRoadbookHtml(out("page.html"), m_session));

    const std::string bytes = testenv::readAll(plat::wideToUtf8(out("page.html").str()));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
    std::vector<CString> lines;
    ASSERT_TRUE(readTextLines(out("page.html"), lines));
    CString whole;
    // The lines are joined with \n because that is how the page text separates them. The result
    // must equal a page built straight from the rows, so the database has to give back every
    // printed field unchanged.
    for (size_t i = 0; i < lines.size(); ++i)
        whole += (i ? L"\n" : L"") + lines[i];
    EXPECT_EQ(buildRoadbookHtml(rows, L"Mountain", 0).str(), whole.str());
}

TEST_F(RoadbookHtmlFileTest, NoRowsGiveAnEmptyFileAndAnUnwritablePathFails)
{
    // No rows is a success that still creates the file, and its size of 0 means that not even a
    // byte-order mark is written.
    ASSERT_TRUE(writeRoadbookHtml(out("empty.html"), m_session));
    EXPECT_EQ(0u, std::filesystem::file_size(plat::wideToUtf8(out("empty.html").str())));

    // A directory that already has the target's name keeps the file from being opened for writing.
    std::filesystem::create_directory(m_workspace + "/taken.html");
    EXPECT_FALSE(writeRoadbookHtml(out("taken.html"), m_session));
}
