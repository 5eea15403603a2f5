/*
 * Renders the HTML report of a drag session's runs, with those of up to two comparison sessions,
 * and carries out the commands of its links. readModel takes pointers into the analysis model, so
 * they last only as long as that model. buildPage then picks the speed or distance tables by drag
 * type and joins their fragments. The tables walk one flat run index; placeOf turns it into a
 * session slot and a position there, on which labels, row classes, split lookup and power weights
 * rely. Condition 0 reads its splits from the page's own arrays, further conditions from the model
 * at index c - 1.
 */
#include "DragAnalysisPage.h"

#include "GuiServices.h"
#include "LangString.h"
#include "LapAnalysisData.h"
#include "LapTimeFormat.h"
#include "LocaleScopeC.h"
#include "ReportHtml.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "hxlNotifyRegistry.h"

#include "Platform/CodePage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;

const double kMphPerKmh = 0.621371192;
const double kFeetPerMetre = 3.2808399;
const double kPoundsPerKg = 2.204623;
const wchar_t kBestMark[] = L"- BEST";
const wchar_t kNoValue[] = L"----";
const wchar_t kTableClosing[] = L"</TABLE>\n</TD>\n</TR>\n</TABLE>\n";
const wchar_t kTableOpening[] = L"<TABLE style=\"MARGIN-BOTTOM: 30px\" >\n<TR vAlign=top>\n<TD>\n"
                                L"<TABLE class=data_table >\n<THEAD>\n<TR class=data_row>\n";

CString fmt1(double v)
{
    CString s;
    s.Format(L"%.1f", v);
    return s;
}

CString fmtInt(int v)
{
    CString s;
    s.Format(L"%d", v);
    return s;
}

// The value a text shows, as the tables sum it.
double readBack(const CString& text)
{
    // wcstod gives 0 for text that does not start with a number, so callers hand in the plain
    // value text, before a difference or a best or worst mark is added.
    return std::wcstod(text.GetString(), nullptr);
}

// Rounds by way of the text form with three decimals, so 12.34567 enters a sum as 12.346.
double written3(double v)
{
    CString s;
    s.Format(L"%.03f", v);
    return std::wcstod(s.GetString(), nullptr);
}

// Adds a half and cuts the fraction off, which rounds as named for values from zero up: 59.5 gives
// 60 and 59.4 gives 59.
int roundHalfUp(double x)
{
    return static_cast<int>(x + 0.5);
}

// The text is inserted as it stands, so any escaping is up to the caller.
CString valueCell(const CString& cls, const CString& text, const wchar_t* align = L"left")
{
    return L"<TD class='" + cls + L"' noWrap><p align='" + align + L"'>" + text + L"</p></TD>\n";
}

CString timeWithDiff(double seconds, double d)
{
    CString text = formatLapTime(seconds);
    // A difference below 0.0005 rounds to zero at three decimals, so it is left out: 0.0004 adds
    // nothing, 0.001 does.
    if (std::fabs(d) >= 0.0005)
        text += L" (" + formatLapTimeDiff(d) + L")";
    return text;
}
} // namespace

int CDragAnalysisPage::unitOf(const SessList_S* session) const
{
    return session != nullptr && session->unit != 0 ? 1 : 0;
}

// The getters hand out array pointers with their counts and nothing is copied here, so this has to
// run again when the model is replaced.
void CDragAnalysisPage::readModel(const CLapAnalysisData& analysis)
{
    m_pAllRuns = analysis.getAllLaps(&m_nAllRunCount);
    m_pConditions = analysis.getConditions(&m_nConditionCount);
    m_pQuarterMileRows = analysis.getChristmasTreePoints(&m_nQuarterMileCount);
    m_pRefQuarterMileRow = analysis.getSelectedChristmasTreePoints();
}

CString CDragAnalysisPage::buildPage()
{
    CString body;
    if (m_pSession != nullptr)
    {
        // Without a model the arrays are those of a model already deleted.
        if (m_pSession->laps < 1 || m_pAnalysis == nullptr)
            body = noLapsBody();
        else if (m_pSession->dragType != 0 && m_pSession->dragType != 3)
        {
            body = buildSpeedRunTable();
            body += buildSpeedSplitTables(false);
            body += buildSpeedSplitTables(true);
        }
        else
        {
            body = buildDistanceRunTable();
            // The extra tables depend on the exact session name: the two quarter-mile names get
            // both, 400 m gets only the power table, other names get neither.
            const CString& name = m_pSession->sName;
            if (name == L"1/4 mile (1320 ft)" || name == L"Christmas Tree")
            {
                body += buildQuarterMileTable();
                body += buildHorsePowerTable();
            }
            else if (name == L"400 m")
                body += buildHorsePowerTable();
            body += buildDistanceSplitTables(false);
            body += buildDistanceSplitTables(true);
        }
    }
    return reportPageHtml(dragAnalysisCss(), dragAnalysisScript(m_nZoom, m_nConditionCount), body);
}

// ---- runs and their sessions ----

bool CDragAnalysisPage::placeOf(int i, RunPlace_S& place) const
{
    if (m_pSession == nullptr || m_pAllRuns == nullptr || i < 0 || i >= m_nAllRunCount)
        return false;
    // By the rows the model really read, so the index never leaves a session's arrays.
    int pos = i;
    // The flat array holds the session's runs, then those of comparison 1, then those of
    // comparison 2. With counts 5, 3 and 4, run 6 passes slot 0, leaving pos 1, and lands in slot
    // 1 at position 1. An index beyond the three counts finds no slot and leaves place unchanged.
    for (int s = 0; s < 3; ++s)
    {
        if (pos < m_nLapCounts[s])
        {
            place = {s, pos};
            return true;
        }
        pos -= m_nLapCounts[s];
    }
    return false;
}

const LapRecord_S* CDragAnalysisPage::run(int i) const
{
    return m_pAllRuns != nullptr && i >= 0 && i < m_nAllRunCount ? &m_pAllRuns[i] : nullptr;
}

// Only a flag of exactly 1 rules a run out here, while isShown and the averages of the run table
// ask for exactly 0. The tests agree as long as bFailed is 0 or 1.
bool CDragAnalysisPage::isValidRun(int i) const
{
    const LapRecord_S* r = run(i);
    return r != nullptr && r->bFailed != 1;
}

bool CDragAnalysisPage::isShown(int i) const
{
    const LapRecord_S* r = run(i);
    return r != nullptr && (r->bFailed == 0 || !m_bHideIgnored);
}

// Each slot is compared with its own session's best number, so the best run 3 of comparison 1
// reads "C1 : Lap 3 - BEST". The best test comes first and wins over the failed flag. A comparison
// without info uses 0 as its best number.
CString CDragAnalysisPage::getRunLabel(int i) const
{
    RunPlace_S p{};
    const LapRecord_S* r = run(i);
    if (r == nullptr || !placeOf(i, p))
        return CString();
    static const wchar_t* const prefixes[3] = {L"", L"C1 : ", L"C2 : "};
    int best = 0;
    if (p.slot == 0)
        best = m_pSession->bestLapNo;
    else
    {
        const CompareSessInfo_S* info = p.slot == 1 ? m_pComp1Info : m_pComp2Info;
        best = info ? info->bestLapNo : 0;
    }
    CString label;
    if (r->id == best)
        label.Format(L"%sLap %d %s", prefixes[p.slot], r->id, kBestMark);
    else if (r->bFailed == 1)
        label.Format(L"%sLap %d (%s)", prefixes[p.slot], r->id, lang(964));
    else
        label.Format(L"%sLap %d", prefixes[p.slot], r->id);
    return label;
}

// Leaves cls as the caller set it for an ordinary run, so each table keeps its own default class.
// Run ids may repeat between sessions, so the reference run is matched by session id as well, and
// its class wins over the ignored one.
void CDragAnalysisPage::applyRowClass(int i, CString& cls) const
{
    RunPlace_S p{};
    const LapRecord_S* r = run(i);
    if (r == nullptr || !placeOf(i, p))
        return;
    if (r->id == m_nRefLapId && sessionIdOfSlot(p.slot) == m_nRefSessId)
        cls = L"data_selected";
    else if (r->bFailed == 1)
        cls = L"data_ignored";
}

// Gives 0 for the session itself and 1 or 2 for a comparison; an index that has no place also
// gives 0.
CString CDragAnalysisPage::getCompareIndexText(int i) const
{
    RunPlace_S p{};
    if (!placeOf(i, p))
        return L"0";
    return fmtInt(p.slot);
}

// k counts the further conditions from 0, so k = 0 is condition 1. Without a model the time is 0,
// which the range below does not take as a fastest time.
double CDragAnalysisPage::getFurtherRunTime(int k, int i) const
{
    return m_pAnalysis != nullptr ? m_pAnalysis->dragRunDuration(k, i) : 0.0;
}

// A min of 0 means no time found yet, and times of 0 or less are never taken as the fastest. Valid
// runs of 0, 12.5 and 11.9 give min 11.9 and max 12.5; without a valid run both stay 0.
void CDragAnalysisPage::getFurtherRunTimeRange(int k, double& min, double& max) const
{
    min = max = 0.0;
    if (m_pSession == nullptr)
        return;
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (!isValidRun(i))
            continue;
        const double v = getFurtherRunTime(k, i);
        if (v > 0 && (min == 0 || v < min))
            min = v;
        if (v > max)
            max = v;
    }
}

// Condition 0 uses the page's count, a further condition c uses entry c - 1 of the session's own
// counts. The comparisons' counts are not asked, so the session decides how many rows a table has.
int CDragAnalysisPage::rowsPerRun(int c) const
{
    if (c == 0)
        return m_nSplitCount;
    const int* counts = m_pAnalysis ? m_pAnalysis->getDragSplitCounts() : nullptr;
    return counts != nullptr && c >= 1 && c < m_nConditionCount ? counts[c - 1] : 0;
}

// Finds one split or sector row of a run. Null means that the run's session has no such row, so
// each caller has to test the result before reading it.
const SplitRecord_S* CDragAnalysisPage::rowOf(bool splitView, int c, int row, int i) const
{
    RunPlace_S p{};
    // The max lets condition 0 through even when the model lists no conditions, because its rows
    // come from the page's own arrays.
    if (!placeOf(i, p) || row < 0 || c < 0 || c >= std::max(1, m_nConditionCount))
        return nullptr;
    const SplitRecord_S* rows = nullptr;
    int perRun = 0;
    int available = 0;
    if (c == 0)
    {
        rows = splitView ? m_pSplits[p.slot] : m_pSectors[p.slot];
        perRun = m_nSplitCount;
        available = m_nSplitRows[p.slot];
    }
    else if (m_pAnalysis != nullptr)
    {
        const int k = c - 1;
        SplitRecord_S* const* perCondition = nullptr;
        const int* counts = nullptr;
        switch (p.slot)
        {
        case 0:
            perCondition = splitView ? m_pAnalysis->getDragSplits() : m_pAnalysis->getDragSectors();
            counts = m_pAnalysis->getDragSplitCounts();
            break;
        case 1:
            perCondition = splitView ? m_pAnalysis->getDragSplits1() : m_pAnalysis->getDragSectors1();
            counts = m_pAnalysis->getDragSplitCounts1();
            break;
        default:
            perCondition = splitView ? m_pAnalysis->getDragSplits2() : m_pAnalysis->getDragSectors2();
            counts = m_pAnalysis->getDragSplitCounts2();
            break;
        }
        if (perCondition == nullptr || counts == nullptr)
            return nullptr;
        rows = perCondition[k];
        // A comparison counts its own rows per run; its run p starts after p of them.
        perRun = counts[k];
        available = m_pAnalysis->getDragSplitRowCount(p.slot, k);
    }
    // Rows lie run after run: position 2 with 4 rows per run and row 1 reads index 9. The row is
    // checked against perRun as well as the total, since an excess row would otherwise fall into
    // the next run's rows. The product is formed in long long so that it cannot overflow int.
    const long long at = static_cast<long long>(p.pos) * perRun + row;
    if (rows == nullptr || row >= perRun || at >= available)
        return nullptr;
    return &rows[at];
}

void CDragAnalysisPage::getSplitTimeRange(bool splitView, int c, int row, double& min, double& max) const
{
    min = max = 0.0;
    if (m_pSession == nullptr)
        return;
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (!isValidRun(i))
            continue;
        const SplitRecord_S* s = rowOf(splitView, c, row, i);
        if (s == nullptr)
            continue;
        const double v = s->duration;
        if (v > 0 && (min == 0 || v < min))
            min = v;
        if (v > max)
            max = v;
    }
}

double CDragAnalysisPage::getFurtherRunTimeDiff(int k, int i) const
{
    // The model compares with its reference run and gives 0 when either is missing.
    return m_pAnalysis != nullptr ? m_pAnalysis->dragRunTimeDiff(k, i) : 0.0;
}

double CDragAnalysisPage::getFurtherRunDistanceDiff(int k, int i) const
{
    return m_pAnalysis != nullptr ? m_pAnalysis->dragRunDistanceDiff(k, i) : 0.0;
}

double CDragAnalysisPage::getFurtherSplitTimeDiff(bool splitView, int k, int row, int i) const
{
    return m_pAnalysis != nullptr ? m_pAnalysis->dragSplitTimeDiff(splitView, k, row, i) : 0.0;
}

// The name is a fixed-size char array that may be full without a terminator, so strnlen bounds the
// read. It is converted from the ANSI code page and then escaped, because callers insert the
// result into HTML as it is.
CString CDragAnalysisPage::conditionName(int c) const
{
    if (m_pConditions == nullptr || c < 0 || c >= m_nConditionCount)
        return CString();
    const DragCondition_S& cond = m_pConditions[c];
    std::wstring wide;
    codepage::toWide(std::string_view(cond.name, strnlen(cond.name, sizeof cond.name)), codepage::ansi, wide);
    return htmlEscape(CString(std::move(wide)));
}

// "<TD class='data_track' noWrap><a href=...>Lap 1</a></TD>\n" and its header twin.
CString CDragAnalysisPage::runLabelCell(const wchar_t* tag, const wchar_t* extra, int i) const
{
    CString cls = L"data_track";
    applyRowClass(i, cls);
    const LapRecord_S* r = run(i);
    // The header form writes the class attribute without quotes, so the class name has to stay a
    // single word.
    const bool header = std::wcscmp(tag, L"TH") == 0;
    CString out = CString(L"<") + tag + extra + (header ? L" class=" + cls : L" class='" + cls + L"'");
    out += L" noWrap><a href=\"javascript:OnClick=goToMap('" + getCompareIndexText(i) + L"','" +
           fmtInt(r ? r->id : 0) + L"')\">" + getRunLabel(i) + L"</a></" + tag + L">\n";
    return out;
}

// ---- run summary ----

CString CDragAnalysisPage::buildRunTable(bool distanceKind)
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    // Number formatting and the wcstod calls in readBack and written3 depend on the C library's
    // locale, so this scope object has to live until the last of them.
    LocaleScopeC cLocale;
    const double speedFactor = m_nUnit != 0 ? kMphPerKmh : 1.0;
    const double distFactor = m_nUnit != 0 ? kFeetPerMetre : 1.0;
    const int conditions = m_nConditionCount;

    CString out = L"<H3>" + lang(101) + L"</H3>\n" + kTableOpening;
    out += L"<TH rowspan='2' class=data_header noWrap id=LapHeader></TH>\n";
    for (int c = 0; c < conditions; ++c)
    {
        CString title = conditionName(c);
        if (distanceKind && c == 0)
        {
            if (m_pSession->dragType == 3)
                title = L"0-1/4 mile";
            else
            {
                const DragCondition_S& first = m_pConditions[0];
                // The start speed is cut to a whole number, not rounded: with a non-zero unit, 100
                // becomes 62.137 and shows as 62.
                const int v1 = static_cast<int>(first.v1 * (first.unit != 0 ? kMphPerKmh : 1.0));
                title.Format(L"%d %s - %s", v1, m_strSpeedUnit, conditionName(0));
            }
        }
        out += L"<TH colspan='2' class=data_header noWrap id=ConditionHeader>" + title + L"</TH>\n";
    }
    out += L"</TR>\n<TR class=data_row>\n";
    const CString secondHeader =
        distanceKind ? lang(298) + L" (" + m_strSpeedUnit + L")" : lang(191) + L" (" + m_strDistUnit + L")";
    for (int c = 0; c < conditions; ++c)
    {
        out += L"<TH class=data_header noWrap id=TimeHeader>" + lang(190) + L"</TH>\n";
        out += L"<TH class=data_header noWrap id=DistanceHeader>" + secondHeader + L"</TH>\n";
    }
    out += L"</TR>\n</THEAD>\n";

    // Further conditions: the fastest and slowest time and the best and worst second value of
    // the valid runs.
    const int further = std::max(0, conditions - 1);
    // The count is clamped to 0 above, since a negative one would turn into a huge size in this
    // cast.
    std::vector<double> tMin(static_cast<size_t>(further)), tMax(static_cast<size_t>(further));
    std::vector<double> vBest(static_cast<size_t>(further)), vWorst(static_cast<size_t>(further));
    // The second value of a further condition is the maximum speed on a distance run and the
    // distance on a speed run. The model is used without a test here; buildPage has already ruled
    // out a missing one.
    auto furtherValue = [&](int k, int i) {
        return distanceKind ? m_pAnalysis->dragRunMaxSpeed(k, i) : m_pAnalysis->dragRunDistance(k, i);
    };
    for (int k = 0; k < further; ++k)
    {
        getFurtherRunTimeRange(k, tMin[k], tMax[k]);
        double lo = 0, hi = 0;
        for (int i = 0; i < m_nAllRunCount; ++i)
        {
            if (!isValidRun(i))
                continue;
            const double v = furtherValue(k, i);
            if (v > 0 && (lo == 0 || v < lo))
                lo = v;
            if (v > hi)
                hi = v;
        }
        // On a distance run the higher speed is better, on a speed run the shorter distance, so
        // the two ends swap.
        vBest[k] = distanceKind ? hi : lo;
        vWorst[k] = distanceKind ? lo : hi;
    }

    // A missing reference run or missing extremes become value-initialised records, which spares
    // the loop its null tests.
    const LapRecord_S ref = m_pRefLap ? *m_pRefLap : LapRecord_S{};
    const LapExtremes_S e = m_pLapExtremes ? *m_pLapExtremes : LapExtremes_S{};
    int count = 0;
    // Index 0 sums condition 0 and index k + 1 sums further condition k. At least one entry
    // exists, because condition 0 is summed and averaged even when no conditions are listed.
    std::vector<double> timeSums(static_cast<size_t>(std::max(1, conditions)));
    std::vector<double> valueSums(timeSums.size());

    for (int i = 0; i < m_nAllRunCount && m_pAllRuns != nullptr; ++i)
    {
        const LapRecord_S& r = m_pAllRuns[i];
        const bool valid = r.bFailed == 0;
        if (!valid && m_bHideIgnored)
            continue;
        CString cls = L"data";
        applyRowClass(i, cls);
        out += L"<TR>\n" + runLabelCell(L"TD", L"", i);

        CString time = formatLapTime(r.duration);
        const double dt = diffRounded3(r.duration, ref.duration);
        if (dt != 0)
            time += L" (" + formatLapTimeDiff(dt) + L")";
        out += valueCell(cls, markBestWorst(time, equalRounded3(r.duration, e.minDuration),
                                            equalRounded3(r.duration, e.maxDuration)));

        double v = 0, d = 0;
        bool best = false, worst = false;
        if (distanceKind)
        {
            v = r.MaxSpd * speedFactor;
            d = diffRounded2(v, ref.MaxSpd * speedFactor);
            best = equalRounded2(r.MaxSpd, e.maxMaxSpd);
            worst = equalRounded2(r.MaxSpd, e.minMaxSpd);
        }
        else
        {
            // The distance is held in kilometres: 0.4 becomes 400 m, or about 1312.34 ft with the
            // foot factor.
            v = r.distance * 1000.0 * distFactor;
            d = diffRounded3(v, ref.distance * 1000.0 * distFactor);
            // The extremes are compared in metres, before the unit factor, so the marks do not
            // change with the unit shown.
            best = equalRounded2(r.distance * 1000.0, e.minDistance * 1000.0);
            worst = equalRounded2(r.distance * 1000.0, e.maxDistance * 1000.0);
        }
        const CString valueText = fixed2(v);
        out += valueCell(cls, markBestWorst(valueText + signedDiff(d), best, worst));
        if (valid)
        {
            ++count;
            // Condition 0 sums the time at three decimals and the second value as printed, so the
            // average follows the rounded figures and not the raw data. Ignored runs may be listed
            // but do not enter the sums or the count.
            timeSums[0] += written3(r.duration);
            valueSums[0] += readBack(valueText);
        }

        for (int k = 0; k < further; ++k)
        {
            const double t = getFurtherRunTime(k, i);
            CString ftime = formatLapTime(t);
            const double fd = getFurtherRunTimeDiff(k, i);
            if (fd != 0)
                ftime += L" (" + formatLapTimeDiff(fd) + L")";
            out += valueCell(cls, markBestWorst(ftime, equalRounded3(t, tMin[k]), equalRounded3(t, tMax[k])));

            const double fv = furtherValue(k, i);
            const double fvd =
                distanceKind ? m_pAnalysis->dragRunMaxSpeedDiff(k, i) : getFurtherRunDistanceDiff(k, i);
            const CString fvText = fixed2(fv);
            out += valueCell(cls, markBestWorst(fvText + signedDiff(fvd), equalRounded2(fv, vBest[k]),
                                                equalRounded2(fv, vWorst[k])));
            if (valid)
            {
                timeSums[static_cast<size_t>(k) + 1] += t;
                valueSums[static_cast<size_t>(k) + 1] += readBack(fvText);
            }
        }
        out += L"</TR>\n";
    }

    out += L"<TR>\n<TD class='data_avg' noWrap>" + lang(199) + L"</TD>\n";
    for (int c = 0; c < std::max(1, conditions); ++c)
    {
        if (count > 0)
        {
            out += valueCell(L"data_avg", formatLapTime(timeSums[c] / count));
            out += valueCell(L"data_avg", fixed2(valueSums[c] / count));
        }
        else
        {
            // No valid run: nothing to average.
            out += valueCell(L"data_avg", kNoValue);
            out += valueCell(L"data_avg", kNoValue);
        }
    }
    out += L"</TR>\n";
    out += kTableClosing;
    out += L"<BR /> \n";
    return out;
}

// ---- split and sector tables ----

CString CDragAnalysisPage::buildSplitTables(bool distanceKind, bool splitView)
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    const CString title = lang(splitView ? 613 : 612);
    CString out;
    // The condition buttons are written once, with the sector tables, and only when there is more
    // than one condition to choose from. The number each passes to tabButtonClicked is the one
    // that ends the ids of its tables, as in sector_1 and split_1.
    if (!splitView && m_nConditionCount >= 2)
    {
        out += L"<div>\n";
        for (int c = 0; c < m_nConditionCount; ++c)
        {
            CString button;
            button.Format(L"<button class='%s' id='tab_but_%d' onclick='tabButtonClicked(%d)'>%s</button>\n",
                          c == 0 ? L"button_clicked" : L"button_display", c, c, conditionName(c));
            out += button;
        }
        out += L"</div>\n<BR /> \n";
    }
    out += L"<H3>" + title + L"</H3>\n";
    for (int c = 0; c < m_nConditionCount; ++c)
        out += buildSplitTable(distanceKind, splitView, c);
    out += L"<BR /> \n";
    return out;
}

CString CDragAnalysisPage::buildSplitTable(bool distanceKind, bool splitView, int c)
{
    LocaleScopeC cLocale;
    const double f = m_nUnit != 0 ? kMphPerKmh : 1.0;
    const double g = m_nUnit != 0 ? kFeetPerMetre : 1.0;
    CString out;
    out.Format(L"<TABLE style='MARGIN-BOTTOM:30px; %s' id='%s_%d'>\n",
               c == 0 ? L"display:block" : L"display:none", splitView ? L"split" : L"sector", c);
    out += L"<TR vAlign=top>\n<TD>\n<TABLE class=data_table >\n<THEAD>\n<TR class=data_row>\n"
           L"<TH class=data_header noWrap id=LapHeader></TH>\n";
    if (m_pAllRuns == nullptr)
        return out + kTableClosing;

    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (isShown(i))
            out += runLabelCell(L"TH", L" colspan='2'", i);
    }
    const CString speedHeader = lang(192) + L" (" + m_strSpeedUnit + L")";
    const CString distHeader = lang(191) + L" (" + m_strDistUnit + L")";
    out += L"</TR>\n<TR class=data_row>\n<TH class='data_header' noWrap id='LapHeader'>" +
           (distanceKind ? distHeader : speedHeader) + L"</TH>\n";
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (!isShown(i))
            continue;
        CString cls = L"data_header";
        applyRowClass(i, cls);
        out += L"<TH class='" + cls + L"' noWrap id='LapHeader'>" + lang(190) + L"</TH>\n";
        out += L"<TH class='" + cls + L"' noWrap id='LapHeader'>" +
               (distanceKind ? speedHeader : distHeader) + L"</TH>\n";
    }
    out += L"</TR>\n</THEAD>\n";

    // The rows that name the table's rows: the reference run's under the first condition,
    // run 1 of the session under a further one.
    const int rows = rowsPerRun(c);
    const SplitRecord_S* labels = nullptr;
    // Kept apart from rows because the source of the labels may be shorter; a row beyond it takes
    // the empty record instead of reading past the end.
    int labelRows = 0;
    if (c == 0)
    {
        labels = splitView ? m_pRefSplits : m_pRefSectors;
        labelRows = labels ? m_nSplitCount : 0;
    }
    else if (m_pAnalysis != nullptr)
    {
        SplitRecord_S* const* perCondition =
            splitView ? m_pAnalysis->getDragSplits() : m_pAnalysis->getDragSectors();
        labels = perCondition ? perCondition[c - 1] : nullptr;
        // Run 1 of the session occupies the first entries of the array, so row r is entry r; the
        // min covers a total shorter than one run.
        labelRows = labels ? std::min(rows, m_pAnalysis->getDragSplitRowCount(0, c - 1)) : 0;
    }
    const SplitRecord_S none{};
    double start = 0.0;
    for (int r = 0; r < rows; ++r)
    {
        const SplitRecord_S& L = r < labelRows ? labels[r] : none;
        const SplitRecord_S& prev = r > 0 && r - 1 < labelRows ? labels[r - 1] : none;
        CString label;
        if (!distanceKind)
        {
            // A sector starts where the previous one ended, so its lower bound is the previous
            // row's MaxSpd; a split, like the first sector, starts at its own MinSpd. Rows that
            // end at 60 and 100 after a start from 0 read "0 ~ 60" and "60 ~ 100" as sectors, but
            // "0 ~ 60" and "0 ~ 100" as splits.
            const double a = splitView || r == 0 ? L.MinSpd : prev.MaxSpd;
            label.Format(L"%d ~ %d", roundHalfUp(a * f), roundHalfUp(L.MaxSpd * f));
        }
        else
        {
            // Sector lengths add up in start, unrounded and in metres, and each bound is converted
            // and rounded by itself. Two sectors of 0.1 km read "0 ~ 100" and "100 ~ 200", or "0 ~
            // 328" and "328 ~ 656" in feet. A split is labelled from 0 with its own distance, so
            // it needs no running total.
            const double m = L.distance * 1000.0;
            if (splitView)
                label.Format(L"0 ~ %d", roundHalfUp(m * g));
            else
            {
                label.Format(L"%d ~ %d", roundHalfUp(start * g), roundHalfUp((start + m) * g));
                start += m;
            }
        }
        out += L"<TR>\n" + valueCell(L"data_dist", label, L"center");

        double shortest = 0, longest = 0;
        // The range covers valid runs only, so an ignored run shown beside them is coloured only
        // when its time equals one of the two ends.
        getSplitTimeRange(splitView, c, r, shortest, longest);
        const SplitRecord_S* refRows = splitView ? m_pRefSplits : m_pRefSectors;
        for (int i = 0; i < m_nAllRunCount; ++i)
        {
            if (!isShown(i))
                continue;
            CString cls = L"data";
            applyRowClass(i, cls);
            const SplitRecord_S* s = rowOf(splitView, c, r, i);
            if (s == nullptr)
            {
                // This run's session has no such row under this condition.
                out += valueCell(cls, kNoValue) + valueCell(cls, kNoValue);
                continue;
            }
            double d = 0;
            // Condition 0 is compared with the page's own reference rows, with 0 passed where
            // there is none; a further condition leaves the comparison to the model.
            if (c == 0)
                d = diffRounded3(s->duration,
                                 refRows != nullptr && r < m_nSplitCount ? refRows[r].duration : 0.0);
            else
                d = getFurtherSplitTimeDiff(splitView, c - 1, r, i);
            CString time = timeWithDiff(s->duration, d);
            // A time that is both shortest and longest (one run) takes the best colour only.
            if (equalRounded3(s->duration, shortest))
                time = markBestWorst(time, true, false);
            else if (equalRounded3(s->duration, longest))
                time = markBestWorst(time, false, true);
            const CString second = distanceKind ? fixed2(s->MaxSpd * f) : fixed2(s->distance * 1000.0 * g);
            out += valueCell(cls, time) + valueCell(cls, second);
        }
        out += L"</TR>\n";
    }
    out += kTableClosing;
    return out;
}

// ---- quarter mile and power ----

CString CDragAnalysisPage::buildQuarterMileTable()
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    LocaleScopeC cLocale;
    const int marks = CLapAnalysisData::kTreePointsPerRun;
    CString out = L"<H3>0-1/4 mile</H3>\n" + CString(kTableOpening);
    out += L"<TH class=data_header noWrap id=LapHeader></TH>\n";
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (isShown(i))
            out += runLabelCell(L"TH", L" colspan='2'", i);
    }
    out += L"</TR>\n<TR class=data_row>\n<TH class='data_header' noWrap id='LapHeader'>" + lang(191) +
           L"</TH>\n";
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (!isShown(i))
            continue;
        CString cls = L"data_header";
        applyRowClass(i, cls);
        out += L"<TH class='" + cls + L"' noWrap id='LapHeader'>" + lang(190) + L"</TH>\n";
        out += L"<TH class='" + cls + L"' noWrap id='LapHeader'>km/h / mph</TH>\n";
    }
    out += L"</TR>\n</THEAD>\n";

    if (m_pQuarterMileRows != nullptr)
    {
        // Indexed by the mark up to kTreePointsPerRun, so the number of names here must not fall
        // below that constant.
        static const wchar_t* const labels[] = {L"60 ft", L"330 ft", L"1/8 mi", L"1000 ft", L"1/4 mi"};
        // The point of run i at mark j; null beyond the points the model holds.
        auto point = [&](int i, int j) -> const TreePoint_S* {
            // Points lie run after run: with five marks per run, run 2 at mark 3 is entry 13.
            const long long at = static_cast<long long>(i) * marks + j;
            return at < m_nQuarterMileCount ? &m_pQuarterMileRows[at] : nullptr;
        };
        for (int j = 0; j < marks; ++j)
        {
            out += L"<TR>\n" + valueCell(L"data_dist", labels[j], L"center");
            double shortest = 0, longest = 0;
            for (int i = 0; i < m_nAllRunCount; ++i)
            {
                const TreePoint_S* p = point(i, j);
                if (p == nullptr || !isValidRun(i))
                    continue;
                if (p->time > 0 && (shortest == 0 || p->time < shortest))
                    shortest = p->time;
                if (p->time > longest)
                    longest = p->time;
            }
            // The reference points belong to a single run, so the mark alone is the index.
            const double refTime = m_pRefQuarterMileRow ? m_pRefQuarterMileRow[j].time : 0.0;
            for (int i = 0; i < m_nAllRunCount; ++i)
            {
                if (!isShown(i))
                    continue;
                CString cls = L"data";
                applyRowClass(i, cls);
                const TreePoint_S* p = point(i, j);
                if (p == nullptr)
                {
                    out += valueCell(cls, kNoValue, L"center") + valueCell(cls, kNoValue, L"center");
                    continue;
                }
                const CString time =
                    markBestWorst(timeWithDiff(p->time, diffRounded3(p->time, refTime)),
                                  equalRounded3(p->time, shortest), equalRounded3(p->time, longest));
                CString speed;
                // The speed is held in km/h and printed in both units whatever the page's unit is:
                // 160 gives "160.00 / 99.42".
                speed.Format(L"%.2f / %.2f", p->speed, p->speed * kMphPerKmh);
                out += valueCell(cls, time, L"center") + valueCell(cls, speed, L"center");
            }
            out += L"</TR>\n";
        }
    }
    out += kTableClosing;
    out += L"<BR /> \n";
    return out;
}

CString CDragAnalysisPage::buildHorsePowerTable()
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    LocaleScopeC cLocale;
    CString out = L"<H3>" + lang(761) + L"</H3>\n";
    CString line;
    // Weights are cut to whole kilograms for display only; the power below uses the full values.
    line.Format(L"%s : %d kg", lang(763), static_cast<int>(m_pSession->carWeight));
    out += L"<span color='white'>" + line + L"</span><BR />\n";
    line.Format(L"%s : %d kg", lang(764), static_cast<int>(m_pSession->racerWeight));
    out += L"<span color='white'>" + line + L"</span>\n";
    out += L"&nbsp;&nbsp;<a style='font-size:14px;' href='javascript:OnClick=updateWeight()'>" + lang(762) +
           L"</a>\n";
    out += kTableOpening;
    out += L"<TH class=data_header noWrap id=LapHeader></TH>\n";
    out += L"<TH class=data_header noWrap id=TimeHeader>" + lang(200) + lang(760) +
           L" (hp)</TH></TR>\n</THEAD>\n";

    // Power from the weight and the elapsed time; a run without a time has none.
    std::vector<double> power(static_cast<size_t>(std::max(0, m_nAllRunCount)), -1.0);
    double highest = 0, lowest = 0;
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        RunPlace_S p{};
        const LapRecord_S* r = run(i);
        // A run skipped here keeps the -1 that later prints as no value. The negated comparison
        // also catches a NaN, and it keeps a zero time out of the division below.
        if (r == nullptr || !placeOf(i, p) || !(r->duration > 0))
            continue;
        double weight = 0;
        // A comparison without info keeps weight 0, which gives 0 hp and is not taken as the
        // lowest power.
        if (p.slot == 0)
            weight = m_pSession->carWeight + m_pSession->racerWeight;
        else if (const CompareSessInfo_S* info = p.slot == 1 ? m_pComp1Info : m_pComp2Info)
            weight = info->carWeight + info->racerWeight;
        // Power is the weight in pounds divided by the cube of the elapsed time over 5.825. For
        // 1500 kg and 11.65 s the quotient is 2 and its cube 8, so 3306.9 lb give about 413.4 hp.
        const double hp = weight * kPoundsPerKg / std::pow(r->duration / 5.825, 3);
        power[static_cast<size_t>(i)] = hp;
        if (hp > highest)
            highest = hp;
        if (hp > 0 && (lowest == 0 || hp < lowest))
            lowest = hp;
    }
    // The marks compare printed texts, so runs that differ only beyond the first decimal are
    // marked alike.
    const CString highText = fmt1(highest);
    const CString lowText = fmt1(lowest);
    for (int i = 0; i < m_nAllRunCount; ++i)
    {
        if (!isShown(i))
            continue;
        const double hp = power[static_cast<size_t>(i)];
        CString text = hp < 0 ? CString(kNoValue) : fmt1(hp);
        if (hp >= 0)
        {
            if (text == highText)
                text = markBestWorst(text, true, false);
            if (text == lowText)
                text = markBestWorst(text, false, true);
        }
        CString cls = L"data";
        applyRowClass(i, cls);
        out += L"<TR>\n" + runLabelCell(L"TD", L"", i) + valueCell(cls, text) + L"</TR>\n";
    }
    out += kTableClosing;
    out += L"<BR />\n";
    return out;
}

// ---- commands ----

void CDragAnalysisPage::runCommand(const std::vector<CString>& tokens)
{
    // A handler returns true when the command was its own, and the || then skips the next one; the
    // combined result is not needed.
    onCmdGoToMap(tokens) || onCmdUpdateWeight(tokens);
}

bool CDragAnalysisPage::onCmdGoToMap(const std::vector<CString>& tokens)
{
    return runGoToMapCommand(tokens, hooks.selectMapButton);
}

bool CDragAnalysisPage::onCmdUpdateWeight(const std::vector<CString>& tokens)
{
    // False tells runCommand that this is another command. From here on the answer is true, even
    // after a cancel or a failed write, because the command has been recognised.
    if (tokens.size() != 2 || tokens[1] != L"updateWeight")
        return false;
    if (m_pSession == nullptr || !hooks.chooseWeights)
        return true;
    // The dialog changes copies, so neither a cancel nor a failed write touches the session row;
    // it is updated only after the list has taken the values.
    double car = m_pSession->carWeight;
    double racer = m_pSession->racerWeight;
    if (!hooks.chooseWeights(car, racer))
        return true;
    CSessListDb* list = CSessListDb::getInstance();
    if (list == nullptr)
        return true;
    if (!list->updateWeights(car, racer, m_pSession->id))
    {
        // The page keeps showing the weights the list holds.
        guiServices().messageBox(sessionListWriteFailureText(kChangeNotSavedText, list->lastWriteErrno()),
                                 kGuiMessageError);
        return true;
    }
    // The row shown may be a copy of the current session's: it gets the values too.
    m_pSession->carWeight = car;
    m_pSession->racerWeight = racer;
    // The power table is computed from the weights, so the page has to be drawn again.
    if (hooks.render)
        hooks.render();
    return true;
}
