// The lap-information page built from real analysis files: whole pages against reviewed golden
// files for small fixtures, and the rules that matter checked one by one.

#include "LapInfoPage.h"

#include "LapTimer/reports/ReportFixture.h"
#include "ReportHtml.h"
#include "hxlNotifyRegistry.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <memory>

namespace
{
using reportfix::Lap;

// The path starts at the source tree, not at the working directory, so an update rewrites the
// golden files kept beside the tests.
std::string goldenPath(const std::string& name)
{
    return std::string(LAPMIRA_SOURCE_DIR) + "/tests/LapTimer/reports/golden/" + name;
}

// Compares with the golden file; LAPMIRA_UPDATE_GOLDEN=1 rewrites it instead (review the diff).
void expectGolden(const std::string& name, const CString& text)
{
    const std::string utf8 = plat::wideToUtf8(text.str());
    // Only the presence of the variable counts, so even a value of 0 switches to rewriting.
    // Nothing is compared in that mode.
    if (std::getenv("LAPMIRA_UPDATE_GOLDEN"))
    {
        // Binary mode keeps the line ends exactly as the page wrote them; text mode would turn \n
        // into \r\n on Windows and the byte comparison would then depend on the platform.
        std::ofstream(goldenPath(name), std::ios::binary) << utf8;
        return;
    }
    EXPECT_EQ(testenv::readAll(goldenPath(name)), utf8) << name;
}

// Plain substring search without any HTML parsing: quotes, spaces and line breaks in the expected
// part must match the page's markup exactly.
bool contains(const CString& text, const wchar_t* part)
{
    return text.str().find(part) != std::wstring::npos;
}

// Catches what the pages broadcast.
struct Listener
{
    // Subscribed for exactly the object's lifetime. The registry holds its address, so it must
    // stay where it was created; the tests keep it as a local variable.
    Listener() { id = getAppNotifyRegistry().subscribe(&Listener::onNotify, this); }
    ~Listener() { getAppNotifyRegistry().unsubscribe(id); }
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Listener*>(user);
        self->codes.push_back(code);
        // Only these two codes have their data read, as three and two 32-bit integers. Any other
        // code is merely recorded, and data then keeps the values of the previous one.
        if (code == NOTIFY_GOTO_MAP || code == NOTIFY_REFERENCE_LAP_SET)
        {
            const int32_t* d = static_cast<const int32_t*>(data);
            // Copied, because the tests look at the values after the command has returned.
            self->data.assign(d, d + (code == NOTIFY_GOTO_MAP ? 3 : 2));
        }
        return 0;
    }
    int id = 0;
    std::vector<unsigned> codes;
    std::vector<int> data;
};

// Holds the page together with the analysis model it reads from. The model is kept in the fixture
// because the tests call the page's single table builders after render has returned.
class LapInfoPageTest : public reportfix::Workspace
{
protected:
    // A page over the current session's model.
    CString render(SessList_S* cur, int refSess = 0, int refLap = 0, bool hide = false)
    {
        m_model = std::make_unique<CLapAnalysisData>(cur, refSess, refLap);
        // Starting from a new page drops the zoom, hooks and flags of an earlier render, so a test
        // has to set its hooks after calling render. The old page's link to the replaced model
        // goes with it before anything is built.
        page = CLapInfoPage();
        page.m_bHideIgnored = hide;
        page.takeOver(cur, m_model.get());
        return page.buildPage();
    }
    CLapInfoPage page;
    std::unique_ptr<CLapAnalysisData> m_model;
};
} // namespace

TEST_F(LapInfoPageTest, GoldenPagesOfSmallSessions)
{
    const int a = reportfix::addRow(L"Track <1> & \"2\"", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    expectGolden("three_laps.htm", render(cur));

    // The unit is a global setting, not part of the page. It is put back below so that the next
    // two golden pages are metric again.
    getUnitSetting()->m_nDistanceUnit = 1;
    expectGolden("three_laps_imperial.htm", render(cur));
    getUnitSetting()->m_nDistanceUnit = 0;

    // The best lap ignored, the reference on lap 1.
    const int b = reportfix::addRow(L"Ring", L"Me", 3, 2);
    std::vector<Lap> laps = reportfix::threeLaps();
    // Moves the ignored mark from lap 3 to lap 2, the one the session row still names as best. The
    // page must then find its best values among laps 1 and 3.
    laps[1].ignored = true;
    laps[2].ignored = false;
    reportfix::writeLaps(b, 0, laps);
    cur = reportfix::select(b);
    expectGolden("ignored_best.htm", render(cur, b, 1));

    // Only comparison 2, whose rider's name needs escaping.
    const int c = reportfix::addRow(L"Ring", L"Me", 2, 1);
    const int other = reportfix::addRow(L"Ring", L"Ann <\"A&B\">", 2, 2);
    reportfix::writeLaps(c, 0,
                         {{{30.0, 61.0}, 120.0, 50.0, 90.0, 1.5}, {{31.0, 62.5}, 118.0, 49.0, 88.0, 1.5}});
    // The second argument picks the analysis file: 0 is the session's own, another session's id
    // the copy of that session analysed for this comparison. Both belong to session c.
    reportfix::writeLaps(c, other,
                         {{{29.0, 60.2}, 121.0, 51.0, 91.0, 1.5}, {{32.0, 64.0}, 117.0, 48.0, 87.0, 1.5}});
    reportfix::setComps(c, 0, other);
    cur = reportfix::select(c, {{other, 2, 1}});
    expectGolden("comp2_only.htm", render(cur));
}

// The track and rider names hold markup characters, and the reference is lap 2 of the comparison
// session, so its label has to carry the C1 prefix.
TEST_F(LapInfoPageTest, HeaderEscapesStoredTextsAndOffersTheLapTimeRange)
{
    const int a = reportfix::addRow(L"Track <1> & \"2\"", L"Me", 3, 2);
    const int other = reportfix::addRow(L"Ring", L"Ann <\"A&B\">", 2, 1);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    reportfix::writeLaps(a, other,
                         {{{30.0, 76.0}, 120.0, 50.0, 90.0, 1.5}, {{31.0, 78.5}, 118.0, 49.0, 88.0, 1.5}});
    reportfix::setComps(a, other, 0);
    SessList_S* cur = reportfix::select(a, {{other, 2, 1}});
    render(cur, other, 2);
    const CString header = page.buildHeader();

    EXPECT_TRUE(header.str().starts_with(L"<h1>Track &lt;1&gt; &amp; &quot;2&quot;</h1>")) << header.str();
    EXPECT_TRUE(contains(header, L"<span color='white'>C1: Ann &lt;&quot;A&amp;B&quot;&gt; -- "))
        << header.str();
    EXPECT_FALSE(contains(header, L"<\"A&B\">"));
    EXPECT_TRUE(contains(header, L"href=\"javascript:OnClick=SetRefLap()\">C1: Lap 2</a><br>"));
    // 73.4 s to 95 s (78.5 s in the comparison) offer 70 to 180 seconds, the stored 75 chosen.
    EXPECT_TRUE(contains(header, L"<select id='min_lap_time' onChange='javascript:SetMinLapTime();'><br>"
                                 L"<option value=\"70\">70</option><br>"));
    EXPECT_TRUE(contains(header, L"<option value=\"75\" selected>75</option><br>"));
    EXPECT_TRUE(contains(
        header, L"<option value=\"180\">180</option><br></select><span color='white'>seconds</span>"));
    EXPECT_FALSE(contains(header, L"value=\"181\""));

    // A stored minimum below 10 shows as 10, in the row in memory only.
    cur->minValidLapTime = 5;
    // Called for its side effect, not its text: building the header raises the 5 in the current
    // row to 10.
    page.buildHeader();
    EXPECT_EQ(10, cur->minValidLapTime);
}

TEST_F(LapInfoPageTest, AStoredMinimumOutsideTheLapRangeIsOfferedAndChosen)
{
    // The laps (73.4 s to 95 s) offer 70 to 180 seconds; a minimum stored below or above that
    // is added in its place and chosen, never shown as the list's first value.
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    render(cur);
    struct Case
    {
        int stored;
        const wchar_t* before; // the option the stored one must directly precede, or follow
        bool precedes;
    } cases[] = {
        {20, L"<option value=\"70\">70</option><br>", true},
        {240, L"<option value=\"180\">180</option><br>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        cur->minValidLapTime = c.stored;
        const std::wstring header = page.buildHeader().str();
        // The longest text here has 45 characters and so fits; swprintf would report an error
        // rather than write past the 64.
        wchar_t chosen[64];
        std::swprintf(chosen, 64, L"<option value=\"%d\" selected>%d</option><br>", c.stored, c.stored);
        // Joining the two options checks that they are neighbours: 20 directly before 70, and 240
        // directly after 180.
        const std::wstring pair =
            c.precedes ? std::wstring(chosen) + c.before : std::wstring(c.before) + chosen;
        EXPECT_NE(header.find(pair), std::wstring::npos) << header;
        // If the first and the last match are at the same place, there is just one. The check
        // before this has already shown that one exists.
        EXPECT_EQ(header.find(L" selected"), header.rfind(L" selected")) << "one option chosen";
    }
    // A stored value inside the range is not repeated.
    cur->minValidLapTime = 75;
    const std::wstring header = page.buildHeader().str();
    EXPECT_EQ(header.find(L"value=\"75\""), header.rfind(L"value=\"75\""));
}

// No reference is given to render, so the session's best lap 2 serves: 73.4 s, 155.5 km/h and 2010
// m. Every bracket in the table is a lap's value minus that lap's.
TEST_F(LapInfoPageTest, LapTableDifferencesMarksAndAverage)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    render(cur);
    const CString table = page.buildLapTable();

    // Lap 1 against the reference (lap 2): slower by 7.1 s, speeds and distance below it.
    EXPECT_TRUE(contains(table, L"<a href=\"javascript:OnClick=goToMap('0','1')\">Lap 1</a>"));
    // 80.5 s less 73.4 s gives +7.1. The red mark means worst of the valid laps; lap 3 is slower
    // still at 95 s but is ignored and stays unmarked.
    EXPECT_TRUE(contains(table, L"<font color='#F62C16'>01:20.500 (+07.100)</font>")) << table.str();
    EXPECT_TRUE(contains(table, L"150.00 (-5.50)"));
    EXPECT_TRUE(contains(table, L"2000.00 (-10.00)"));
    // The reference row shows no difference and is the selected one, marked best.
    EXPECT_TRUE(contains(
        table, L"<TD class='data_selected' noWrap><p align='left'><font color='#BFFA47'>01:13.400</font>"));
    EXPECT_TRUE(contains(table, L"<font color='#BFFA47'>155.50</font>"));
    // The ignored lap is labelled so and greyed, and its slower values are not the worst.
    EXPECT_TRUE(contains(table, L"<TD class='data_ignored' noWrap><a "
                                L"href=\"javascript:OnClick=goToMap('0','3')\">Lap 3 (Ignored)</a>"));
    EXPECT_TRUE(contains(table, L"<p align='left'>01:35.000 (+21.600)</p>"));
    // Averages over the two valid laps.
    EXPECT_TRUE(contains(table, L"<TD class='data_avg' noWrap>avg.</TD>\n<TD class='data_avg' noWrap><p "
                                L"align='left'>01:16.950</p></TD>\n"
                                L"<TD class='data_avg' noWrap><p align='left'>152.75</p></TD>\n"));
    EXPECT_TRUE(contains(table, L"<p align='left'>2005.00</p></TD>\n</TR>\n"));

    // Hidden ignored laps leave the average as it was.
    render(cur, 0, 0, true);
    const CString hidden = page.buildLapTable();
    EXPECT_FALSE(contains(hidden, L"Lap 3"));
    EXPECT_TRUE(contains(hidden, L"01:16.950"));
    // The export shows them all the same, and the page keeps hiding them.
    EXPECT_TRUE(contains(page.exportHtml(), L"Lap 3 (Ignored)"));
    // Built after the export on purpose: the export shows ignored laps for itself only and must
    // leave the page's own flag as it was.
    EXPECT_FALSE(contains(page.buildPage(), L"Lap 3 (Ignored)"));
}

// Covers the two smallest cases of the marks and averages. A single valid lap is both the fastest
// and the slowest, so it gets both colours, one inside the other.
TEST_F(LapInfoPageTest, OneValidLapIsBestInsideWorstAndNoValidLapHasNoAverage)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 2, 1);
    std::vector<Lap> laps = {{{40.0, 80.0}, 150.0, 60.0, 100.0, 2.0},
                             {{41.0, 82.0}, 151.0, 61.0, 101.0, 2.0, true}};
    reportfix::writeLaps(a, 0, laps);
    SessList_S* cur = reportfix::select(a);
    render(cur);
    EXPECT_TRUE(contains(page.buildLapTable(),
                         L"<font color='#F62C16'><font color='#BFFA47'>01:20.000</font></font>"));

    const int b = reportfix::addRow(L"Ring", L"Me", 2, 1);
    // Now both laps are ignored, and the average has nothing to divide by. The cells must show
    // dashes instead of the nan that 0 / 0 would print.
    laps[0].ignored = true;
    reportfix::writeLaps(b, 0, laps);
    cur = reportfix::select(b);
    render(cur);
    const CString table = page.buildLapTable();
    EXPECT_TRUE(contains(table, L"<TD class='data_avg' noWrap>avg.</TD>\n"
                                L"<TD class='data_avg' noWrap><p align='left'>----</p></TD>\n"))
        << table.str();
    EXPECT_FALSE(contains(table, L"nan"));
}

// The times given for a lap are cumulative, so a sector is the difference of two neighbours. The
// column count follows from the number of gates.
TEST_F(LapInfoPageTest, SectorTableWithOneSectorAndARollingLapOverTheLine)
{
    // A start/finish gate only: one sector column.
    const int a = reportfix::addRow(L"Ring", L"Me", 2, 1);
    reportfix::writeLaps(a, 0, {{{60.0}, 150.0, 60.0, 100.0, 2.0}, {{61.0}, 150.0, 60.0, 100.0, 2.0}});
    SessList_S* cur = reportfix::select(a);
    render(cur);
    CString sectors = page.buildSectorTable();
    EXPECT_TRUE(
        contains(sectors, L"<TH class=data_header noWrap id=Sector1>S-F (Diff)</TH>\n</TR></THEAD>\n"));
    EXPECT_FALSE(contains(sectors, L"id=Sector2"));

    // N = 3: the best run of three sectors is lap 3's last two and lap 4's first.
    const int b = reportfix::addRow(L"Ring", L"Me", 4, 2);
    // As sectors, lap 3 is 21, 18 and 18 s and lap 4 is 17.5, 22 and 22 s. A rolling lap may start
    // at any gate, here at the first one of lap 3, and run on over the line into lap 4.
    reportfix::writeLaps(b, 0,
                         {{{20.0, 41.0, 62.0}, 150, 60, 100, 2.0},
                          {{19.0, 40.0, 61.0}, 150, 60, 100, 2.0},
                          {{21.0, 39.0, 57.0}, 150, 60, 100, 2.0},
                          {{17.5, 39.5, 61.5}, 150, 60, 100, 2.0}});
    cur = reportfix::select(b);
    render(cur);
    sectors = page.buildSectorTable();
    EXPECT_TRUE(contains(sectors,
                         L"id=Sector1>S-1 (Diff)</TH>\n<TH class=data_header noWrap id=Sector2>1-2 (Diff)"
                         L"</TH>\n<TH class=data_header noWrap id=Sector3>2-F (Diff)</TH>"));
    // 17.5 + 18 + 18 = 53.5; shown by sector index, underlined.
    EXPECT_TRUE(contains(sectors, L"<TD class='data_theory' noWrap><u>Best Rolling Time</u></TD>\n"
                                  L"<TD class='data_theory' noWrap><p align='left'><u>53.500</u></p></TD>\n"
                                  L"<TD class='data_theory' noWrap><p align='left'><u>17.500</u></p></TD>\n"
                                  L"<TD class='data_theory' noWrap><p align='left'><u>18.000</u></p></TD>\n"
                                  L"<TD class='data_theory' noWrap><p align='left'><u>18.000</u></p></TD>\n"))
        << sectors.str();
    // Lap 3's second sector and lap 4's first are underlined; lap 1's first is not.
    EXPECT_TRUE(contains(sectors, L"<u><font color='#BFFA47'>17.500 (-01.500)</font></u>")) << sectors.str();
    // Lap 1's 20 s against the 19 s of lap 2, the reference, gives +1. It is neither best nor part
    // of the rolling lap, so it has no mark.
    EXPECT_TRUE(contains(sectors, L"<p align='left'>20.000 (+01.000)</p>"));
    // The theoretical time adds the best of each column wherever it was driven: 17.5 + 18 + 18. It
    // equals the rolling time here because those three sectors happen to follow each other.
    EXPECT_TRUE(contains(sectors, L"<TD class='data_theory' noWrap>Best Theoretical Time</TD>\n"
                                  L"<TD class='data_theory' noWrap><p align='left'>53.500</p></TD>\n"));

    // With a comparison session the two summary rows go.
    const int other = reportfix::addRow(L"Ring", L"Ann", 1, 1);
    reportfix::writeLaps(b, other, {{{20.0, 40.0, 60.0}, 150, 60, 100, 2.0}});
    reportfix::setComps(b, other, 0);
    cur = reportfix::select(b, {{other, 1, 1}});
    render(cur);
    sectors = page.buildSectorTable();
    // Both summary rows share this class, so its absence shows that neither was written.
    EXPECT_FALSE(contains(sectors, L"data_theory"));
    EXPECT_TRUE(contains(sectors, L"C1: Lap 1 - BEST"));
    // The marks in the lap rows stay. The comparison's sectors are 20 s each, so lap 4's 17.5 s is
    // still the best first sector.
    EXPECT_TRUE(contains(sectors, L"<u><font color='#BFFA47'>17.500 (-01.500)</font></u>"));
}

// A stored 0 for a gate's time or speed means there is no value. Lap 2 lacks both at the first
// gate, yet its later gates are still compared.
TEST_F(LapInfoPageTest, SplitAndPointSpeedTablesShowMissingValuesAsDashes)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 2, 1);
    reportfix::writeLaps(a, 0,
                         {{{30.0, 60.0, 90.0}, 150, 60, 100, 2.0, false, {120.0, 130.0, 140.0}},
                          {{0.0, 62.0, 91.0}, 150, 60, 100, 2.0, false, {0.0, 131.5, 139.0}}});
    SessList_S* cur = reportfix::select(a);
    render(cur);
    const CString splits = page.buildSplitTable();
    // Split columns all count from the start, hence S-1, S-2, S-F, where the sector table names
    // each column from the gate before it.
    EXPECT_TRUE(contains(splits,
                         L"id=Sector1>S-1 (Diff)</TH>\n<TH class=data_header noWrap id=Sector2>S-2 (Diff)"
                         L"</TH>\n<TH class=data_header noWrap id=Sector3>S-F (Diff)</TH>\n</TR></THEAD>\n"));
    EXPECT_TRUE(contains(splits, L"<p align='left'>----</p>"));
    // 62 s against the 60 s of lap 1, the reference here. The difference stays usable because
    // splits are cumulative and do not depend on the missing first gate.
    EXPECT_TRUE(contains(splits, L"<font color='#F62C16'>01:02.000 (+02.000)</font>"));

    getUnitSetting()->m_nDistanceUnit = 1;
    // Rendered again after the unit change, so that the page under test is one built in miles from
    // the start.
    render(cur);
    const CString speeds = page.buildPointSpeedTable();
    EXPECT_TRUE(contains(speeds, L"id=Sector1>1 (Diff) (mph)</TH>"));
    EXPECT_TRUE(contains(speeds, L"id=Sector3>F (Diff) (mph)\n</TH>"));
    EXPECT_TRUE(contains(speeds, L"<p align='left'>----</p>"));
    // 131.5 km/h against 130: 81.71 mph, 0.93 above; the highest at that point.
    EXPECT_TRUE(contains(speeds, L"<font color='#BFFA47'>81.71 (+0.93)</font>")) << speeds.str();
}

TEST_F(LapInfoPageTest, StyleScriptAndZoom)
{
    expectGolden("lap_info.css", lapInfoCss());
    expectGolden("drag_analysis.css", dragAnalysisCss());
    expectGolden("drag_analysis_script.js", dragAnalysisScript(100, 3));

    // This page has never taken over a session, so it gives only the frame: head, script and an
    // empty body.
    CLapInfoPage p;
    EXPECT_TRUE(p.zoomIn());
    EXPECT_TRUE(p.zoomIn());
    const CString text = p.buildPage();
    expectGolden("lap_info_script.js", lapInfoScript(p.zoom()));
    // Zoom starts at 100 and moves in steps of 10, so two steps give 120.
    EXPECT_TRUE(contains(text, L"\t\tdocument.body.style.zoom = \"120%\";\n"));
    EXPECT_TRUE(contains(
        text,
        L"<body link=\"#ffffff\"alink=\"#ffff00 \"vlink=\"#dcdcdc\" onload=\"updateZoomLvl()\">\n</body>"));
    EXPECT_TRUE(p.zoomIn());
    EXPECT_FALSE(p.zoomIn());
    EXPECT_EQ(130, p.zoom());
    // From 130, six steps reach the lower limit of 70. A step beyond either limit returns false
    // and leaves the zoom unchanged.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(p.zoomOut());
    EXPECT_FALSE(p.zoomOut());
    EXPECT_EQ(70, p.zoom());

    // The ampersands that escaping itself adds must not be escaped again: < becomes &lt; and not
    // &amp;lt;.
    EXPECT_EQ(CString(L"&lt;a href=&quot;x&quot;&gt;&amp;&#39;"), htmlEscape(L"<a href=\"x\">&'"));
}

// No laps are written for this session, so the page has to manage without analysis data and leave
// out the tables with their headings.
TEST_F(LapInfoPageTest, SessionWithoutLapsShowsTheMessageOnly)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 0, 0);
    SessList_S* cur = reportfix::select(a);
    const CString text = render(cur);
    EXPECT_TRUE(contains(text,
                         L"<SPAN style=\"FONT-WEIGHT: bold\">This activity does not have any lap information."
                         L"</SPAN> \n</body>"));
    EXPECT_FALSE(contains(text, L"<H3>"));
}

// The return value tells whether the address belonged to the page, not whether a command was
// carried out. A malformed cmd: address is swallowed with true; anything else returns false.
TEST_F(LapInfoPageTest, CommandsAreMatchedExactly)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    SessList_S* cur = reportfix::select(a);
    render(cur);
    int mapButton = 0;
    page.hooks.selectMapButton = [&] { ++mapButton; };
    // Created after render, so only what the commands broadcast is recorded.
    Listener l;

    EXPECT_TRUE(page.handleJsCommand(L"cmd:goToMap:1:,:7"));
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_GOTO_MAP}, l.codes);
    // The 1 and the 7 are taken from the command text, in that order; the leading 2 is not part of
    // it.
    EXPECT_EQ((std::vector<int>{2, 1, 7}), l.data);
    EXPECT_EQ(1, mapButton);
    l.codes.clear();
    // Four tokens: no command, but still the page's.
    EXPECT_TRUE(page.handleJsCommand(L"cmd:goToMap::,:7"));
    EXPECT_TRUE(page.handleJsCommand(L"cmd:goToMap:1:,:7:8"));
    EXPECT_TRUE(page.handleJsCommand(L"cmd:gotomap:1:,:7"));
    EXPECT_TRUE(l.codes.empty());
    // The prefix is matched with its case, so even CMD: and Cmd: are not the page's own.
    for (const wchar_t* url : {L"CMD:SetRefLap:", L"Cmd:ShowIgnoreLap:", L"https://example.org/", L""})
        EXPECT_FALSE(page.handleJsCommand(url)) << url;
    EXPECT_TRUE(l.codes.empty());

    // The reference dialog is asked with the current reference; OK broadcasts the choice.
    int askedSess = 0, askedLap = 0;
    // The two numbers arrive with the current reference and leave with the choice. Only the lap is
    // changed here, so the broadcast carries session a with lap 3.
    page.hooks.chooseReferenceLap = [&](SessList_S* s, int& sess, int& lap) {
        EXPECT_EQ(cur, s);
        askedSess = sess;
        askedLap = lap;
        lap = 3;
        return true;
    };
    EXPECT_TRUE(page.handleJsCommand(L"cmd:SetRefLap:"));
    EXPECT_EQ(a, askedSess);
    // Nobody set a reference, so the dialog is asked with the session's own best lap.
    EXPECT_EQ(2, askedLap);
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_REFERENCE_LAP_SET}, l.codes);
    EXPECT_EQ((std::vector<int>{a, 3}), l.data);
    l.codes.clear();
    page.hooks.chooseReferenceLap = [](SessList_S*, int&, int&) { return false; };
    EXPECT_TRUE(page.handleJsCommand(L"cmd:SetRefLap:"));
    EXPECT_TRUE(page.handleJsCommand(L"cmd:ShowIgnoreLap:"));
    // One code for two commands: the cancelled reference dialog broadcast nothing, and only
    // showing the ignored laps did.
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_SHOW_IGNORED_LAPS}, l.codes);
}

// A new minimum has to reach the session's own analysis, both comparison analyses, the stored row,
// the row in memory and the comparison infos. One that was missed would still count laps the
// others reject.
TEST_F(LapInfoPageTest, MinimumLapTimeRewritesEveryAnalysisAndTheRow)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    const int c1 = reportfix::addRow(L"Ring", L"Ann", 2, 1);
    const int c2 = reportfix::addRow(L"Ring", L"Bob", 2, 1);
    // The lap times are 34, 40 and 36 s. With a minimum of 35 lap 1 drops out and lap 3 becomes
    // the best, while lap 2 keeps the highest speed with 160.
    const std::vector<Lap> laps = {{{20.0, 34.0}, 150, 60, 100, 2.0},
                                   {{20.0, 40.0}, 160, 60, 100, 2.0},
                                   {{20.0, 36.0}, 155, 60, 100, 2.0}};
    reportfix::writeLaps(a, 0, laps);
    reportfix::writeLaps(a, c1, laps);
    reportfix::writeLaps(a, c2, laps);
    reportfix::setComps(a, c1, c2);
    // The comparison infos start with lap 1 as best, which the new minimum rules out, so the
    // values checked at the end can only come from the update.
    SessList_S* cur = reportfix::select(a, {{c1, 3, 1}, {c2, 3, 1}});
    render(cur);
    Listener l;

    EXPECT_TRUE(page.handleJsCommand(L"cmd:SetMinLapTime:35"));
    // Three analyses are rewritten, but listeners are told once.
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_LAP_VALIDITY_CHANGED}, l.codes);
    for (int variant : {0, c1, c2})
    {
        // Opened anew for each analysis, so the flags are read from the store and not from the
        // page's model.
        CSessAnaDb store(a, variant);
        LapRecord_S rows[3] = {};
        // Stops the test if rows are missing; the zeroed array would otherwise pass for valid
        // laps.
        ASSERT_EQ(3, store.queryAllLaps(rows, 3));
        EXPECT_EQ(1, rows[0].bFailed) << variant;
        EXPECT_EQ(0, rows[1].bFailed) << variant;
        EXPECT_EQ(0, rows[2].bFailed) << variant;
    }
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(35, stored.minValidLapTime);
    EXPECT_EQ(35, cur->minValidLapTime);
    EXPECT_EQ(3, stored.bestLapNo);
    EXPECT_EQ(2, stored.maxSpdLapNo);
    CompareSessInfo_S* i1 = nullptr;
    CompareSessInfo_S* i2 = nullptr;
    CSessListDb::getInstance()->getCompareInfos(&i1, &i2);
    // Both pointers are read below, so the test must stop here if either is null.
    ASSERT_TRUE(i1 && i2);
    EXPECT_EQ(3, i1->bestLapNo);
    EXPECT_DOUBLE_EQ(36.0, i2->bestLapTime);
    EXPECT_EQ(2, i2->maxSpdLapNo);
}
