// The drag-analysis page built from real analysis files: whole pages against reviewed golden
// files for a 400 m, a speed-range and a quarter-mile session, and the rules that matter
// checked one by one.

#include "DragAnalysisPage.h"

#include "LapTimer/reports/DragFixture.h"
#include "hxlNotifyRegistry.h"

#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace
{
using dragfix::DragRun;
using dragfix::Split;

std::string goldenPath(const std::string& name)
{
    return std::string(LAPMIRA_SOURCE_DIR) + "/tests/LapTimer/reports/golden/" + name;
}

// Compares with the golden file; LAPMIRA_UPDATE_GOLDEN=1 rewrites it instead (review the diff).
void expectGolden(const std::string& name, const CString& text)
{
    const std::string utf8 = plat::wideToUtf8(text.str());
    if (std::getenv("LAPMIRA_UPDATE_GOLDEN"))
    {
        std::ofstream(goldenPath(name), std::ios::binary) << utf8;
        return;
    }
    EXPECT_EQ(testenv::readAll(goldenPath(name)), utf8) << name;
}

bool contains(const CString& text, const wchar_t* part)
{
    return text.str().find(part) != std::wstring::npos;
}

size_t count(const CString& text, const wchar_t* part)
{
    size_t n = 0;
    for (size_t at = text.str().find(part); at != std::wstring::npos; at = text.str().find(part, at + 1))
        ++n;
    return n;
}

class DragAnalysisPageTest : public reportfix::Workspace
{
protected:
    CString render(SessList_S* cur, int refSess = 0, int refLap = 0, bool hide = false)
    {
        m_model = std::make_unique<CLapAnalysisData>(cur, refSess, refLap);
        page = CDragAnalysisPage();
        page.m_bHideIgnored = hide;
        page.takeOver(cur, m_model.get());
        return page.buildPage();
    }

    // 400 m, metric: runs of 16.0, 12.0 (best) and 17.0 s (ignored), 1000 + 80 kg.
    SessList_S* fourHundred()
    {
        const int id = dragfix::addDragRow(L"400 m", 0, 0, 3, 2, 1000.0, 80.0);
        dragfix::writeConditions(id, {{"400 m", 1, 0, 0.0, 400.0}});
        dragfix::writeRuns(id, 0, 0,
                           {dragfix::distanceRun(16.0, 150.0), dragfix::distanceRun(12.0, 151.5),
                            dragfix::distanceRun(17.0, 140.0, true)});
        return reportfix::select(id);
    }

    // 0-30 km/h with the further conditions 0-10 and 0-20 km/h (its name needs escaping), two
    // runs, and a comparison session of one run.
    SessList_S* speedRanges()
    {
        const int id = dragfix::addDragRow(L"0-30 km/h", 1, 0, 2, 1);
        const int other = dragfix::addDragRow(L"0-30 km/h", 1, 0, 1, 1);
        dragfix::writeConditions(
            id, {{"0-30 km/h", 0, 0, 0, 30}, {"0-10 km/h", 0, 0, 0, 10}, {"0-20 <km/h> & co", 0, 0, 0, 20}});
        const std::vector<DragRun> first = {
            {{{1.0, 0.01, 0, 10}, {2.2, 0.03, 10, 19.5}, {3.5, 0.1, 19.5, 30}}, 30},
            {{{1.1, 0.011, 0, 10}, {2.4, 0.031, 10, 19.5}, {3.9, 0.100004, 19.5, 30}}, 30}};
        const std::vector<DragRun> ten = {{{{0.5, 0.005, 0, 5}, {1.0, 0.01, 5, 10}}, 10},
                                          {{{0.6, 0.006, 0, 5}, {1.2, 0.012, 5, 10}}, 10}};
        const std::vector<DragRun> twenty = {{{{1.0, 0.01, 0, 9.7}, {2.2, 0.03, 9.7, 19.49}}, 19.49},
                                             {{{1.1, 0.011, 0, 9.7}, {2.0, 0.029, 9.7, 19.49}}, 19.49}};
        dragfix::writeRuns(id, 0, 0, first);
        dragfix::writeRuns(id, 0, 1, ten);
        dragfix::writeRuns(id, 0, 2, twenty);
        dragfix::writeRuns(id, other, 0,
                           {{{{0.9, 0.01, 0, 10}, {2.1, 0.03, 10, 19.5}, {3.4, 0.1, 19.5, 30}}, 30}});
        dragfix::writeRuns(id, other, 1, {{{{0.4, 0.005, 0, 5}, {0.9, 0.01, 5, 10}}, 10}});
        dragfix::writeRuns(id, other, 2, {{{{0.9, 0.01, 0, 9.7}, {1.9, 0.028, 9.7, 19.49}}, 19.49}});
        reportfix::setComps(id, other, 0);
        return reportfix::select(id, {{other, 1, 1}});
    }

    // A quarter mile in an imperial session: one run of 12.0 s with its tree points.
    SessList_S* quarterMile(double carKg = 0, double racerKg = 0)
    {
        const int id = dragfix::addDragRow(L"1/4 mile (1320 ft)", 3, 1, 1, 1, carKg, racerKg);
        dragfix::writeConditions(id, {{"1/4 mile (1320 ft)", 1, 1, 0.0, 402.336}});
        DragRun r;
        r.splits = {{2.0, 0.018288, 0, 60},
                    {5.5, 0.100584, 0, 110},
                    {8.0, 0.201168, 0, 130},
                    {10.2, 0.3048, 0, 142},
                    {12.0, 0.402336, 0, 150}};
        r.maxSpd = 150;
        dragfix::writeRuns(id, 0, 0, {r});
        dragfix::writeTree(id, 0, {{{2.0, 60}, {5.5, 110}, {8.0, 130}, {10.2, 142}, {12.0, 150}}});
        return reportfix::select(id);
    }

    CDragAnalysisPage page;
    std::unique_ptr<CLapAnalysisData> m_model;
};
} // namespace

TEST_F(DragAnalysisPageTest, GoldenPagesOfSmallSessions)
{
    expectGolden("drag_400m.htm", render(fourHundred()));
    expectGolden("drag_speed_ranges.htm", render(speedRanges()));
    expectGolden("drag_quarter_mile.htm", render(quarterMile(1000.0, 80.0)));
}

TEST_F(DragAnalysisPageTest, DistanceRunTableTitlesDifferencesAndMarks)
{
    render(fourHundred());
    const CString table = page.buildDistanceRunTable();
    EXPECT_TRUE(
        contains(table, L"<TH colspan='2' class=data_header noWrap id=ConditionHeader>0 km/h - 400 m</TH>"));
    EXPECT_TRUE(contains(table, L"Max Speed (km/h)</TH>"));
    // Run 1 against the best run: 4 s slower, 1.5 km/h below it.
    EXPECT_TRUE(contains(table, L"<font color='#F62C16'>16.000 (+04.000)</font>")) << table.str();
    EXPECT_TRUE(contains(table, L"<font color='#F62C16'>150.00 (-1.50)</font>"));
    // The reference run: no brackets, selected, best.
    EXPECT_TRUE(contains(
        table, L"<TD class='data_selected' noWrap><p align='left'><font color='#BFFA47'>12.000</font>"));
    // The ignored run: greyed, labelled, left out of the averages (14.0 s, 150.75 km/h).
    EXPECT_TRUE(contains(
        table,
        L"class='data_ignored' noWrap><a href=\"javascript:OnClick=goToMap('0','3')\">Lap 3 (Ignored)"));
    EXPECT_TRUE(contains(
        table, L"<p align='left'>14.000</p></TD>\n<TD class='data_avg' noWrap><p align='left'>150.75</p>"));

    // Hidden, the ignored run has no row and the averages stay.
    render(reportfix::select(page.session()->id), 0, 0, true);
    const CString hidden = page.buildDistanceRunTable();
    EXPECT_FALSE(contains(hidden, L"Lap 3"));
    EXPECT_TRUE(contains(hidden, L"<p align='left'>14.000</p>"));
    EXPECT_TRUE(contains(page.exportHtml(), L"Lap 3 (Ignored)"));
}

TEST_F(DragAnalysisPageTest, SpeedRunTableWithFurtherConditionsAndAComparison)
{
    render(speedRanges());
    const CString table = page.buildSpeedRunTable();
    EXPECT_EQ(3u, count(table, L"id=ConditionHeader>"));
    EXPECT_TRUE(contains(table, L"id=ConditionHeader>0-20 &lt;km/h&gt; &amp; co</TH>"));
    EXPECT_FALSE(contains(table, L"<km/h>"));
    // 0.004 m longer than the reference run: a difference at millimetres, shown at two decimals.
    EXPECT_TRUE(contains(table, L"100.00 (+0.00)")) << table.str();
    EXPECT_TRUE(contains(table, L"goToMap('1','1')\">C1 : Lap 1 - BEST</a>"));
    // The comparison's further runs: 0.9 s against the reference's 1.0 s under 0-10 km/h.
    EXPECT_TRUE(contains(table, L"00.900 (-00.100)"));

    // Sector and split rows named by speed; 19.5 rounds up, 19.49 down.
    const CString sectors = page.buildSpeedSplitTables(false);
    EXPECT_TRUE(contains(sectors, L"<p align='center'>0 ~ 10</p>"));
    EXPECT_TRUE(contains(sectors, L"<p align='center'>10 ~ 20</p>"));
    EXPECT_TRUE(contains(sectors, L"<p align='center'>20 ~ 30</p>"));
    EXPECT_TRUE(contains(sectors, L"<p align='center'>10 ~ 19</p>"));
    const CString splits = page.buildSpeedSplitTables(true);
    // Split rows from their own lower speed (the fixture's splits start at 10 and 19.5).
    EXPECT_TRUE(contains(splits, L"<p align='center'>10 ~ 20</p>"));
    EXPECT_TRUE(contains(splits, L"<p align='center'>20 ~ 30</p>"));
    // The tab bar is written once, above the sector view, one button per condition.
    EXPECT_TRUE(contains(
        sectors,
        L"<button class='button_clicked' id='tab_but_0' onclick='tabButtonClicked(0)'>0-30 km/h</button>"));
    EXPECT_TRUE(contains(
        sectors, L"id='tab_but_2' onclick='tabButtonClicked(2)'>0-20 &lt;km/h&gt; &amp; co</button>"));
    EXPECT_FALSE(contains(splits, L"tab_but_"));
    EXPECT_TRUE(contains(sectors, L"id='sector_0'"));
    EXPECT_TRUE(contains(sectors, L"<TABLE style='MARGIN-BOTTOM:30px; display:none' id='sector_2'>"));
    EXPECT_TRUE(contains(page.buildPage(), L"for (i = 0; i < 3; i++)"));
}

TEST_F(DragAnalysisPageTest, SplitTablesOfADistanceRun)
{
    render(fourHundred());
    const CString sectors = page.buildDistanceSplitTables(false);
    EXPECT_FALSE(contains(sectors, L"tab_but_")); // one condition: no tab bar
    EXPECT_TRUE(contains(sectors, L"<TABLE style='MARGIN-BOTTOM:30px; display:block' id='sector_0'>"));
    for (const wchar_t* label : {L">0 ~ 100<", L">100 ~ 200<", L">200 ~ 300<", L">300 ~ 400<"})
        EXPECT_TRUE(contains(sectors, label)) << label;
    const CString splits = page.buildDistanceSplitTables(true);
    EXPECT_TRUE(contains(splits, L">0 ~ 300<"));
    EXPECT_TRUE(contains(splits, L"id='split_0'"));

    // In feet.
    page.session()->unit = 1;
    render(page.session());
    const CString feet = page.buildDistanceSplitTables(false);
    for (const wchar_t* label : {L">0 ~ 328<", L">328 ~ 656<", L">656 ~ 984<"})
        EXPECT_TRUE(contains(feet, label)) << label;
    EXPECT_TRUE(contains(feet, L"Distance (ft)</TH>"));
    EXPECT_TRUE(contains(feet, L"Speed (mph)</TH>"));
}

TEST_F(DragAnalysisPageTest, QuarterMileAndPowerTables)
{
    SessList_S* cur = quarterMile(1000.0, 80.0);
    const CString page1 = render(cur);
    EXPECT_TRUE(contains(page1, L"id=ConditionHeader>0-1/4 mile</TH>"));
    // One run: best inside worst.
    EXPECT_TRUE(contains(page1, L"<font color='#F62C16'><font color='#BFFA47'>12.000</font></font>"));
    const CString qm = page.buildQuarterMileTable();
    EXPECT_TRUE(contains(qm, L"<p align='center'>150.00 / 93.21</p>"));
    EXPECT_TRUE(contains(qm, L"<p align='center'>1/8 mi</p>"));
    // 1080 kg at 12.0 s.
    const CString hp = page.buildHorsePowerTable();
    EXPECT_TRUE(contains(hp, L"<font color='#BFFA47'>272.3</font>")) << hp.str();
    EXPECT_TRUE(contains(hp, L"Car Weight : 1000 kg</span><BR />\n"));
    EXPECT_TRUE(contains(hp, L"max.Horse Power (hp)</TH></TR>\n"));
    EXPECT_TRUE(hp.str().ends_with(L"</TABLE>\n</TD>\n</TR>\n</TABLE>\n<BR />\n"));

    // Weights cut to whole kilograms; no weight gives 0.0 everywhere, all best.
    cur->carWeight = 75.9;
    cur->racerWeight = 80.99;
    render(cur);
    EXPECT_TRUE(contains(page.buildHorsePowerTable(), L"Car Weight : 75 kg"));
    EXPECT_TRUE(contains(page.buildHorsePowerTable(), L"Racer Weight : 80 kg"));
    cur->carWeight = cur->racerWeight = 0;
    render(cur);
    EXPECT_TRUE(contains(page.buildHorsePowerTable(), L"<font color='#BFFA47'>0.0</font>"));

    // 400 m: power but no quarter mile.
    const CString four = render(fourHundred());
    EXPECT_TRUE(contains(four, L"Horse Power View"));
    EXPECT_FALSE(contains(four, L"<H3>0-1/4 mile</H3>"));
}

TEST_F(DragAnalysisPageTest, PowerOfARunWithoutTimeAndRunsWithoutRows)
{
    // A run of 0 s has no power; the others are still compared.
    const int id = dragfix::addDragRow(L"400 m", 0, 0, 2, 1, 500, 0);
    dragfix::writeConditions(id, {{"400 m", 1, 0, 0.0, 400.0}});
    DragRun zero = dragfix::distanceRun(10.0, 120.0);
    zero.splits.back().time = 0;
    dragfix::writeRuns(id, 0, 0, {dragfix::distanceRun(12.0, 150.0), zero});
    render(reportfix::select(id));
    const CString hp = page.buildHorsePowerTable();
    EXPECT_TRUE(contains(hp, L"<p align='left'>----</p>")) << hp.str();
    EXPECT_EQ(1u, count(hp, L"#BFFA47"));

    // Cell functions outside the arrays give nothing.
    EXPECT_EQ(0.0, page.getFurtherRunTime(0, 0)); // only one condition
    EXPECT_EQ(0.0, page.getFurtherRunTime(-1, 0));
    EXPECT_EQ(0.0, page.getFurtherRunTime(0, 99));
    EXPECT_EQ(CString(), page.getRunLabel(-1));
    EXPECT_EQ(CString(), page.getRunLabel(5));
    double lo = 1, hi = 1;
    page.getSplitTimeRange(true, 3, 0, lo, hi);
    EXPECT_EQ(0.0, lo);
    EXPECT_EQ(0.0, hi);
}

TEST_F(DragAnalysisPageTest, CellClassesLabelsAndRanges)
{
    SessList_S* cur = speedRanges();
    render(cur);
    const int other = cur->comp1;
    // The reference is the session's run 1; the comparison's run 1 is not it.
    CString cls = L"data";
    page.applyRowClass(0, cls);
    EXPECT_EQ(CString(L"data_selected"), cls);
    cls = L"data";
    page.applyRowClass(2, cls);
    EXPECT_EQ(CString(L"data"), cls);
    EXPECT_EQ(CString(L"1"), page.getCompareIndexText(2));
    EXPECT_EQ(CString(L"C1 : Lap 1 - BEST"), page.getRunLabel(2));
    double lo = 0, hi = 0;
    page.getFurtherRunTimeRange(0, lo, hi);
    EXPECT_DOUBLE_EQ(0.9, lo);
    EXPECT_DOUBLE_EQ(1.2, hi);

    // The comparison's run as reference: the session's run 1 is plain, the comparison's selected.
    render(cur, other, 1);
    cls = L"data";
    page.applyRowClass(0, cls);
    EXPECT_EQ(CString(L"data"), cls);
    cls = L"data";
    page.applyRowClass(2, cls);
    EXPECT_EQ(CString(L"data_selected"), cls);
    EXPECT_NEAR(0.1, page.getFurtherRunTimeDiff(0, 0), 1e-9);

    // A reference that belongs to none of the sessions: no differences under further conditions.
    render(cur, 9999, 1);
    EXPECT_EQ(0.0, page.getFurtherRunTimeDiff(0, 0));
    EXPECT_EQ(0.0, page.getFurtherSplitTimeDiff(true, 1, 0, 0));
}

TEST_F(DragAnalysisPageTest, CommandsGoToMapAndWeights)
{
    SessList_S* cur = fourHundred();
    render(cur);
    struct Listener
    {
        Listener() { id = getAppNotifyRegistry().subscribe(&Listener::on, this); }
        ~Listener() { getAppNotifyRegistry().unsubscribe(id); }
        static int on(int, unsigned code, void* data, void* user)
        {
            auto* self = static_cast<Listener*>(user);
            self->codes.push_back(code);
            if (code == NOTIFY_GOTO_MAP)
                self->data.assign(static_cast<int32_t*>(data), static_cast<int32_t*>(data) + 3);
            return 0;
        }
        int id = 0;
        std::vector<unsigned> codes;
        std::vector<int> data;
    } listener;
    int renders = 0;
    page.hooks.render = [&] { ++renders; };

    EXPECT_TRUE(page.handleJsCommand(L"cmd:goToMap:1:,:7"));
    EXPECT_EQ((std::vector<int>{2, 1, 7}), listener.data);
    EXPECT_TRUE(page.handleJsCommand(L"cmd:goToMap::,:7")); // four tokens: nothing
    EXPECT_EQ(1u, listener.codes.size());
    EXPECT_FALSE(page.handleJsCommand(L"http://example.com/"));

    // Cancelled weights change nothing; OK stores both and renders again, without notification.
    page.hooks.chooseWeights = [](double&, double&) { return false; };
    EXPECT_TRUE(page.handleJsCommand(L"cmd:updateWeight:"));
    EXPECT_EQ(0, renders);
    page.hooks.chooseWeights = [](double& car, double& racer) {
        EXPECT_EQ(1000.0, car);
        EXPECT_EQ(80.0, racer);
        car = 900.5;
        racer = 70;
        return true;
    };
    EXPECT_TRUE(page.handleJsCommand(L"cmd:updateWeight:"));
    EXPECT_EQ(1, renders);
    EXPECT_EQ(1u, listener.codes.size());
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(cur->id, &stored);
    EXPECT_EQ(900.5, stored.carWeight);
    EXPECT_EQ(70.0, stored.racerWeight);
    EXPECT_EQ(900.5, cur->carWeight);
}

TEST_F(DragAnalysisPageTest, NoRunsShowsTheMessageAndZoomSteps)
{
    const int id = dragfix::addDragRow(L"400 m", 0, 0, 0, 0);
    const CString text = render(reportfix::select(id));
    EXPECT_TRUE(contains(
        text,
        L"<SPAN style=\"FONT-WEIGHT: bold\">This activity does not have any lap information.</SPAN> \n"));
    EXPECT_TRUE(page.zoomIn());
    EXPECT_TRUE(page.zoomIn());
    EXPECT_TRUE(contains(page.buildPage(), L"document.body.style.zoom = \"120%\";"));
    EXPECT_TRUE(page.zoomIn());
    EXPECT_FALSE(page.zoomIn());
    EXPECT_EQ(130, page.zoom());
}
