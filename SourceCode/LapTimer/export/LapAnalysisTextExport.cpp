/*
 * Builds the lap analysis as comma-separated tables with headings, all read from one
 * CLapAnalysisData, and writes them to a text file. buildText chooses the sections by the
 * session's race type and drag type; a section returns an empty string when its session or laps
 * are absent, so the results can simply be joined. rows() puts the laps of the session and of up
 * to two comparison sessions into one sequence, and the position in it is what the labels and the
 * per-run lookups take as row number. Differences are measured against the selected lap.
 */
#include "LapAnalysisTextExport.h"

#include "ExportTextFile.h"
#include "LangString.h"
#include "LapAnalysisData.h"
#include "LapTimeFormat.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"

#include "Platform/CodePage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Miles per kilometre, and below it feet per metre. Both are pure factors, so a mean may be
// converted after the division as well as before.
constexpr double kMph = 0.621371192;
constexpr double kFeet = 3.2808399;
const wchar_t* const kNoValue = L"----";

CString str(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

CString fixed(double v, int decimals)
{
    CString s;
    appendFixedW(s, v, decimals);
    return s;
}

CString integer(int64_t v)
{
    CString s;
    appendIntW(s, v);
    return s;
}

// A value as it reads back from its text with the given decimals.
double asWritten(double v, int decimals)
{
    // Digits beyond the printed ones are lost on purpose: sums of such values give the same mean
    // that a reader works out from the cells.
    std::string s;
    appendFixed(s, v, decimals);
    return std::strtod(s.c_str(), nullptr);
}

// Lap time with its difference to the reference; `minDiff` 0 shows any difference that is not
// exactly 0, 0.001 hides the ones below a millisecond.
CString timeCell(double t, double d, double minDiff)
{
    CString cell = formatLapTime(t);
    // The absolute value lets the negative difference of a faster lap through as well as a
    // positive one.
    if ((minDiff == 0 && d != 0) || (minDiff > 0 && std::fabs(d) >= minDiff))
        cell += CString(L" (") + formatLapTimeDiff(d) + L")";
    return cell;
}

CString valueCell(const CString& v, double d)
{
    if (d > 0)
        return v + L" (+" + fixed(d, 2) + L")";
    if (d < 0)
        return v + L" (" + fixed(d, 2) + L")";
    return v;
}

// A range bound: to display units, rounded half up by truncation.
int64_t bound(double displayValue)
{
    // The cast cuts towards zero, so this rounds properly for values of 0 and above: 96.56 becomes
    // 97 and 96.4 becomes 96.
    return static_cast<int64_t>(displayValue + 0.5);
}
} // namespace

// Unit 0 leaves km/h as it is; any other unit gives mph, so 100 becomes 62.14.
double CLapAnalysisTextExport::speed(double kmh) const
{
    return m_data.getUnit() != 0 ? kmh * kMph : kmh;
}

// Takes kilometres but returns metres or feet: 0.4 becomes 400, or about 1312.3 in feet. A value
// already in metres must not be passed in.
double CLapAnalysisTextExport::distance(double km) const
{
    return m_data.getUnit() != 0 ? km * 1000 * kFeet : km * 1000;
}

// The order is the session's own laps, then C1, then C2. buildLapLabel derives the group from the
// position, so neither the order nor the set of rows may change here alone. A missing array counts
// as no laps. The rows point into m_data and are valid only as long as its arrays are.
std::vector<CLapAnalysisTextExport::Row> CLapAnalysisTextExport::rows() const
{
    std::vector<Row> out;
    const LapRecord_S* arrays[3] = {m_data.getLaps(), m_data.getCompareLaps1(), m_data.getCompareLaps2()};
    for (int g = 0; g < 3; ++g)
    {
        const int n = arrays[g] ? m_data.getLapCount(g) : 0;
        for (int i = 0; i < n; ++i)
            out.push_back({g, i, arrays[g] + i});
    }
    return out;
}

// The records of a group lie in one flat array, n for each lap, where n is the count of the
// selected lap. With n = 4, lap index 2 starts at record 8 and needs 12 rows in the array; if
// fewer are there the result is null, and the callers print dashes.
const SplitRecord_S* CLapAnalysisTextExport::rowRecords(const Row& r, bool sectors) const
{
    int n = 0;
    m_data.getSelectedLap(nullptr, nullptr, &n);
    if (n <= 0)
        return nullptr;
    const SplitRecord_S* arrays[2][3] = {
        {m_data.getSplits(), m_data.getCompareSplits1(), m_data.getCompareSplits2()},
        {m_data.getSectors(), m_data.getCompareSectors1(), m_data.getCompareSectors2()}};
    const SplitRecord_S* base = arrays[sectors ? 1 : 0][r.group];
    if (!base || (r.lapIndex + 1) * n > m_data.getSplitRowCount(r.group))
        return nullptr;
    return base + static_cast<size_t>(r.lapIndex) * n;
}

// The row is the position in rows(), not a lap number. With 5 own laps and 3 of C1, row 4 is the
// session's, row 6 is C1's and row 8 is C2's. The number printed is the lap's id.
CString CLapAnalysisTextExport::buildLapLabel(int row, const LapRecord_S* lap) const
{
    const SessList_S* s = m_data.getSession();
    if (row < 0 || !lap || !s)
        return CString();
    int group = 2;
    const int own = m_data.getLapCount(0);
    const CompareSessInfo_S* c1 = m_data.getCompareInfo1();
    const CompareSessInfo_S* c2 = m_data.getCompareInfo2();
    if (row < own)
        group = 0;
    else if (c1 && row < own + m_data.getLapCount(1))
        group = 1;
    const int best = group == 0   ? s->bestLapNo
                     : group == 1 ? (c1 ? c1->bestLapNo : 0)
                                  : (c2 ? c2->bestLapNo : 0);
    CString label = group == 0 ? L"Lap " : group == 1 ? L"C1:Lap " : L"C2:Lap ";
    label += integer(lap->id);
    // The best mark goes first, so a lap that is both best and failed shows only the mark.
    if (lap->id == best)
        label += L" - BEST";
    else if (lap->bFailed == 1)
        label += CString(L" (") + str(964) + L")";
    return label;
}

CString CLapAnalysisTextExport::buildSummarySection() const
{
    const SessList_S* s = m_data.getSession();
    if (!s)
        return CString();
    // The name stored with the session is the fallback; the track's display name in the chosen
    // language replaces it only when the map can be read.
    CString name = s->sName;
    if (s->mapId > 0)
    {
        CTrackMapDb* maps = m_data.getTrackMapDb();
        TrackMap_S map;
        if (maps && maps->queryTrackMapById(s->mapId, &map, false))
            name = maps->getTrackDisplayName(s->mapId, CRegistrySetting::g_GetDisplayLanguage());
    }
    CString text = name + L",," + s->startDateTime + L"\n";
    if (s->laps > 0)
    {
        CString value, unit;
        getUnitSetting()->formatDistance(s->distance, value, unit, false);
        text += integer(s->laps) + L" Laps / " + s->strTotalTime + L" / " + value + L" " + unit + L"\n";
        text += s->strBestLapTime + L" @ Lap" + integer(s->bestLapNo) + L"\n";
    }
    CSessListDb* store = m_data.getSessListDb();
    // The comparison info only tells that C1 exists. Its user and date come from the session list,
    // so without that store the line is left out.
    if (m_data.getCompareInfo1() && store)
    {
        SessList_S c;
        store->querySessionById(s->comp1, &c);
        text += CString(L"\nC1: ") + c.userName + L" -- " + c.startDateTime + L"\n";
    }
    if (m_data.getCompareInfo2() && store)
    {
        SessList_S c;
        store->querySessionById(s->comp2, &c);
        text += CString(L"C2: ") + c.userName + L" -- " + c.startDateTime + L"\n";
    }
    text += L"\n";
    int refSession = 0, refLap = 0;
    m_data.getSelectedLap(&refSession, &refLap, nullptr);
    CString ref;
    // The selected lap may belong to a comparison session. A session id that is neither the
    // session's own nor comp1 is taken as C2.
    if (refSession == s->id)
        ref = CString(L"Lap ") + integer(refLap);
    else
        ref = CString(L"C") + (refSession == s->comp1 ? L"1" : L"2") + L": Lap " + integer(refLap);
    text += str(801) + L": " + ref + L"\n\n";
    return text;
}

CString CLapAnalysisTextExport::buildSpeedViewTable() const
{
    const SessList_S* s = m_data.getSession();
    if (!s || s->laps <= 0 || !m_data.getLaps())
        return CString();
    const LapRecord_S* ref = m_data.getSelectedLap(nullptr, nullptr, nullptr);
    const CString diff = str(608);
    const CString& su = m_data.getSpeedUnitText();
    CString text = str(610) + L"\n";
    text += CString(L",") + str(190) + L" (" + diff + L")," + str(298) + L" (" + diff + L") (" + su + L")," +
            str(609) + L" (" + diff + L") (" + su + L")," + str(297) + L" (" + diff + L") (" + su + L")," +
            str(191) + L" (" + diff + L") (" + m_data.getDistanceUnitText() + L")\n";
    // A negative value counts as 0, both in the distance column and in the sums for the means.
    auto clamp = [](double v) { return v < 0 ? 0.0 : v; };
    double sums[5] = {0, 0, 0, 0, 0};
    int count = 0;
    int index = 0;
    for (const Row& r : rows())
    {
        const LapRecord_S& lap = *r.lap;
        text += buildLapLabel(index++, &lap) + L",";
        text += timeCell(lap.duration, diffRounded3(lap.duration, ref->duration), 0) + L",";
        // Values are converted before they are compared, so the difference is rounded in the unit
        // the reader sees.
        const double values[4] = {speed(lap.MaxSpd), speed(lap.MinSpd), speed(lap.AvgSpd),
                                  distance(clamp(lap.distance))};
        const double refs[4] = {speed(ref->MaxSpd), speed(ref->MinSpd), speed(ref->AvgSpd),
                                distance(clamp(ref->distance))};
        for (int k = 0; k < 4; ++k)
        {
            text += valueCell(fixed(values[k], 2), diffRounded2(values[k], refs[k]));
            text += k < 3 ? L"," : L"\n";
        }
        // A failed lap keeps its row but stays out of the means. Laps of the comparison sessions
        // are in the sequence too, so they count towards the same means.
        if (lap.bFailed == 0)
        {
            sums[0] += clamp(lap.duration);
            sums[1] += clamp(lap.MaxSpd);
            sums[2] += clamp(lap.MinSpd);
            sums[3] += clamp(lap.AvgSpd);
            sums[4] += clamp(lap.distance);
            ++count;
        }
    }
    text += str(199);
    if (count == 0)
    {
        // No valid lap: no mean to show.
        for (int k = 0; k < 5; ++k)
            text += CString(L",") + kNoValue;
        return text + L"\n\n";
    }
    text += CString(L",") + formatLapTime(sums[0] / count);
    // The sums are still in km/h and km, so they are converted only now, after the division.
    for (int k = 1; k < 4; ++k)
        text += CString(L",") + fixed(speed(sums[k] / count), 2);
    text += CString(L",") + fixed(distance(sums[4] / count), 2) + L"\n\n";
    return text;
}

// Sectors and splits differ only in their source arrays, headings and the two best rows. The
// selected lap sets the number of columns for the whole table, whatever session a row comes from.
CString CLapAnalysisTextExport::sectorOrSplitTable(bool sectors) const
{
    const SessList_S* s = m_data.getSession();
    if (!s || s->laps <= 0 || !m_data.getLaps())
        return CString();
    int n = 0;
    const LapRecord_S* ref = m_data.getSelectedLap(nullptr, nullptr, &n);
    const SplitRecord_S* refRows = sectors ? m_data.getSelectedLapSectors() : m_data.getSelectedLapSplits();
    const CString diff = str(608);
    CString text = str(sectors ? 612 : 613) + L"\n";
    text += CString(L",") + str(190) + L" (" + diff + L"),";
    // A split runs from the start to a mark, a sector from one mark to the next. For n = 3 the
    // splits are headed S-1, S-2, S-F and the sectors S-1, 1-2, 2-F; for n = 1 both have just S-F.
    for (int i = 1; i <= n; ++i)
    {
        if (!sectors)
            text += i < n ? CString(L"S-") + integer(i) + L" (" + diff + L"),"
                          : CString(L"S-F (") + diff + L")\n";
        else if (i == 1)
            text += n == 1 ? CString(L"S-F (") + diff + L")\n" : CString(L"S-1 (") + diff + L"),";
        else if (i < n)
            text += integer(i - 1) + L"-" + integer(i) + L" (" + diff + L"),";
        else
            text += integer(i - 1) + L"-F (" + diff + L")\n";
    }
    // The line end comes with the last column heading, so it has to be added here when there is no
    // column.
    if (n <= 0)
        text += L"\n";
    int index = 0;
    for (const Row& r : rows())
    {
        text += buildLapLabel(index++, r.lap) + L",";
        text += timeCell(r.lap->duration, diffRounded3(r.lap->duration, ref->duration), 0) + L",";
        const SplitRecord_S* recs = rowRecords(r, sectors);
        for (int k = 0; k < n; ++k)
        {
            // A missing record and a time of exactly 0 are treated alike: both print dashes, which
            // keeps the later columns in place.
            const double d = recs ? recs[k].duration : 0;
            if (d == 0)
                text += kNoValue;
            else
                text += timeCell(d, diffRounded3(d, refRows ? refRows[k].duration : 0), 0.001);
            text += L",";
        }
        text += L"\n";
    }
    // These rows appear only when the session is shown without comparison sessions. Each call
    // returns the sector times and fills in their lap time, which goes into the column of the lap
    // times above.
    if (sectors && s->comp1 == 0 && s->comp2 == 0)
    {
        double best = 0, rolling = 0;
        const double* bestSectors = m_data.getTheoreticalBest(&best);
        const double* rollingSectors = m_data.getRollingBest(&rolling);
        text += str(742) + L"," + formatLapTime(best) + L",";
        for (int k = 0; k < n; ++k)
            text += formatLapTime(bestSectors ? bestSectors[k] : 0) + L",";
        text += L"\n";
        text += str(749) + L"," + formatLapTime(rolling) + L",";
        for (int k = 0; k < n; ++k)
            text += formatLapTime(rollingSectors ? rollingSectors[k] : 0) + L",";
        text += L"\n";
    }
    text += L"\n";
    return text;
}

CString CLapAnalysisTextExport::buildSectorViewTable() const
{
    return sectorOrSplitTable(true);
}

CString CLapAnalysisTextExport::buildSplitViewTable() const
{
    return sectorOrSplitTable(false);
}

// Same layout as the split table, but each cell holds the MaxSpd of the split record. The headings
// for n = 3 are 1, 2 and F.
CString CLapAnalysisTextExport::buildPointSpeedViewTable() const
{
    const SessList_S* s = m_data.getSession();
    if (!s || s->laps <= 0 || !m_data.getLaps())
        return CString();
    int n = 0;
    const LapRecord_S* ref = m_data.getSelectedLap(nullptr, nullptr, &n);
    const SplitRecord_S* refRows = m_data.getSelectedLapSplits();
    const CString diff = str(608);
    const CString& su = m_data.getSpeedUnitText();
    CString text = str(614) + L"\n";
    text += CString(L",") + str(190) + L" (" + diff + L"),";
    for (int i = 1; i <= n; ++i)
    {
        text += i < n ? integer(i) + L" (" + diff + L") (" + su + L"),"
                      : CString(L"F (") + diff + L") (" + su + L")\n";
    }
    if (n <= 0)
        text += L"\n";
    // Used for the row and the reference alike, so both are clamped and converted before the
    // difference is taken. Its 0 doubles as the sign for no value, printed as dashes.
    auto shown = [this](double kmh) { return speed(kmh < 0 ? 0 : kmh); };
    int index = 0;
    for (const Row& r : rows())
    {
        text += buildLapLabel(index++, r.lap) + L",";
        text += timeCell(r.lap->duration, diffRounded3(r.lap->duration, ref->duration), 0) + L",";
        const SplitRecord_S* recs = rowRecords(r, false);
        for (int k = 0; k < n; ++k)
        {
            const double v = shown(recs ? recs[k].MaxSpd : 0);
            if (v == 0)
                text += kNoValue;
            else
                text += valueCell(fixed(v, 2), diffRounded2(v, shown(refRows ? refRows[k].MaxSpd : 0)));
            text += L",";
        }
        text += L"\n";
    }
    text += L"\n";
    return text;
}

// Drag sections. The rows are the runs of the first condition of the session, C1 and C2.

bool CLapAnalysisTextExport::dragGuard() const
{
    // The drag builders call this before anything else; it is what lets them use the session
    // pointer without a further test.
    const SessList_S* s = m_data.getSession();
    return s && s->laps >= 1 && m_data.getLaps();
}

// getAllLaps serves only as a gate here. The rows themselves come from rows(), so a run's position
// is the same one that the labels and the dragRun calls use.
std::vector<CLapAnalysisTextExport::Row> CLapAnalysisTextExport::runRows() const
{
    int count = 0;
    if (!m_data.getAllLaps(&count) || count <= 0)
        return {};
    return rows();
}

// Returns the start of the group's whole table, not of one run, and may return null. The caller
// has to find the run's offset and check it against getSplitRowCount.
const SplitRecord_S* CLapAnalysisTextExport::firstConditionRows(int group, bool sectors, int* perRun) const
{
    m_data.getSelectedLap(nullptr, nullptr, perRun);
    const SplitRecord_S* arrays[2][3] = {
        {m_data.getSplits(), m_data.getCompareSplits1(), m_data.getCompareSplits2()},
        {m_data.getSectors(), m_data.getCompareSectors1(), m_data.getCompareSectors2()}};
    return arrays[sectors ? 1 : 0][group];
}

// One line per run and two columns per condition: the time, and the top speed for distance runs or
// the distance for speed runs. The first condition is read from the lap records, the further ones
// through the dragRun calls.
CString CLapAnalysisTextExport::dragSummary(bool distanceRuns) const
{
    if (!dragGuard())
        return CString();
    const SessList_S* s = m_data.getSession();
    int conditionCount = 0;
    const DragCondition_S* conditions = m_data.getConditions(&conditionCount);
    // The name sits in a fixed char array that may be filled to its end without a terminator, so
    // its length is limited to the size of the array.
    auto nameOf = [&](int c) {
        std::wstring wide;
        const DragCondition_S& d = conditions[c];
        codepage::toWide(std::string_view(d.name, strnlen(d.name, sizeof d.name)), codepage::ansi, wide);
        return CString(wide);
    };
    CString text = str(101) + L"\n,";
    for (int c = 0; c < conditionCount; ++c)
    {
        if (c == 0 && distanceRuns)
        {
            if (s->dragType == 3)
                text += L"0-1/4 mile,,";
            else
            {
                // The cast drops the fraction: a v1 of 100 with unit 1 becomes 62.1371 and is
                // printed as 62.
                const double v1 = conditions[0].unit == 1 ? conditions[0].v1 * kMph : conditions[0].v1;
                text += integer(static_cast<int64_t>(v1)) + L" " + m_data.getSpeedUnitText() + L" - " +
                        nameOf(0) + L",,";
            }
        }
        else
            text += nameOf(c) + L",,";
    }
    text += L"\n,";
    for (int c = 0; c < conditionCount; ++c)
    {
        text += str(190) + L",";
        text += distanceRuns ? str(298) + L" (" + m_data.getSpeedUnitText() + L"),"
                             : str(191) + L" (" + m_data.getDistanceUnitText() + L"),";
    }
    text += L"\n";
    const LapRecord_S* ref = m_data.getSelectedLap(nullptr, nullptr, nullptr);
    // Conditions after the first. The sums have one slot more, for the first condition, so slot 0
    // exists even when no condition is given.
    const int further = conditionCount > 1 ? conditionCount - 1 : 0;
    std::vector<double> timeSums(static_cast<size_t>(further) + 1, 0.0);
    std::vector<double> valueSums(static_cast<size_t>(further) + 1, 0.0);
    int count = 0;
    int i = 0;
    for (const Row& r : runRows())
    {
        const LapRecord_S& run = *r.lap;
        const double value = distanceRuns ? speed(run.MaxSpd) : distance(run.distance);
        const double refValue = distanceRuns ? speed(ref->MaxSpd) : distance(ref->distance);
        const double d = distanceRuns ? diffRounded2(value, refValue) : diffRounded3(value, refValue);
        text += buildLapLabel(i, &run) + L"," +
                timeCell(run.duration, diffRounded3(run.duration, ref->duration), 0) + L"," +
                valueCell(fixed(value, 2), d) + L",";
        const bool valid = run.bFailed == 0;
        if (valid)
        {
            // Summed as printed, so the mean line agrees with the cells above it.
            timeSums[0] += asWritten(run.duration, 3);
            valueSums[0] += asWritten(value, 2);
        }
        // k starts at the condition after the first. The dragRun calls take it as it is, while the
        // sums use k + 1 because slot 0 belongs to the first condition.
        for (int k = 0; k < further; ++k)
        {
            const double t = m_data.dragRunDuration(k, i);
            const double v = distanceRuns ? m_data.dragRunMaxSpeed(k, i) : m_data.dragRunDistance(k, i);
            const double dv =
                distanceRuns ? m_data.dragRunMaxSpeedDiff(k, i) : m_data.dragRunDistanceDiff(k, i);
            text += timeCell(t, m_data.dragRunTimeDiff(k, i), 0) + L"," + valueCell(fixed(v, 2), dv) + L",";
            if (valid)
            {
                timeSums[static_cast<size_t>(k) + 1] += t;
                valueSums[static_cast<size_t>(k) + 1] += asWritten(v, 2);
            }
        }
        // Only valid runs enter the divisor, but i moves on for failed ones too, because the
        // dragRun calls look a run up by its position among all rows.
        count += valid ? 1 : 0;
        text += L"\n";
        ++i;
    }
    text += str(199) + L",";
    for (int c = 0; c <= further; ++c)
    {
        // Without a valid run there is nothing to divide by, so dashes fill both columns.
        if (count == 0)
            text += CString(kNoValue) + L"," + kNoValue + L",";
        else
            text += formatLapTime(timeSums[static_cast<size_t>(c)] / count) + L"," +
                    fixed(valueSums[static_cast<size_t>(c)] / count, 2) + L",";
    }
    text += L"\n\n";
    return text;
}

CString CLapAnalysisTextExport::buildDragRunSummary() const
{
    return dragSummary(false);
}

CString CLapAnalysisTextExport::buildDistanceRunSummary() const
{
    return dragSummary(true);
}

// View 1 gives splits and any other value sectors. Each condition gets a block of its own: a
// heading with the runs, then one line per range in which each run fills two cells.
CString CLapAnalysisTextExport::dragSplitBlocks(int view, bool distanceRuns) const
{
    if (!dragGuard())
        return CString();
    const bool splits = view == 1;
    int conditionCount = 0;
    const DragCondition_S* conditions = m_data.getConditions(&conditionCount);
    const std::vector<Row> list = runRows();
    CString text = str(splits ? 613 : 612) + L"\n";
    // These tables are indexed by group, and inside a group entry c - 1 belongs to condition c.
    // The first condition is not in them; its records are the ordinary lap splits and sectors.
    const int* counts[3] = {m_data.getDragSplitCounts(), m_data.getDragSplitCounts1(),
                            m_data.getDragSplitCounts2()};
    SplitRecord_S* const* splitTables[3] = {m_data.getDragSplits(), m_data.getDragSplits1(),
                                            m_data.getDragSplits2()};
    SplitRecord_S* const* sectorTables[3] = {m_data.getDragSectors(), m_data.getDragSectors1(),
                                             m_data.getDragSectors2()};
    for (int c = 0; c < conditionCount; ++c)
    {
        std::wstring name;
        codepage::toWide(
            std::string_view(conditions[c].name, strnlen(conditions[c].name, sizeof conditions[c].name)),
            codepage::ansi, name);
        if (!list.empty())
        {
            // Each label is followed by two commas because a run takes two columns; the last one
            // ends the line instead.
            text += CString(name) + L",";
            for (size_t i = 0; i < list.size(); ++i)
                text +=
                    buildLapLabel(static_cast<int>(i), list[i].lap) + (i + 1 < list.size() ? L",," : L"\n");
            if (distanceRuns)
                text += str(191) + L" (" + m_data.getDistanceUnitText() + L"),";
            else
                text += str(192) + L" (" + m_data.getSpeedUnitText() + L"),";
            for (size_t i = 0; i < list.size(); ++i)
            {
                if (distanceRuns)
                    text += str(190) + L"," + str(192) + L" (" + m_data.getSpeedUnitText() + L")";
                else
                    text += str(190) + L"," + str(191) + L" (" + m_data.getDistanceUnitText() + L")";
                text += i + 1 < list.size() ? L"," : L"\n";
            }
        }
        // The rows per run, the range source and each session's table of this condition.
        int p = 0;
        const SplitRecord_S* source = nullptr;
        int sourceRows = 0;
        if (c == 0)
        {
            // p is the number of records per run, and source is the table that supplies the range
            // bounds. For the first condition both come from the selected lap, for later ones from
            // the session's own tables. A null source gives a block without range lines.
            m_data.getSelectedLap(nullptr, nullptr, &p);
            source = splits ? m_data.getSelectedLapSplits() : m_data.getSelectedLapSectors();
            sourceRows = p;
        }
        else if (counts[0])
        {
            p = counts[0][c - 1];
            const SplitRecord_S* const* tables = splits ? splitTables[0] : sectorTables[0];
            source = tables ? tables[c - 1] : nullptr;
            sourceRows = p;
        }
        // Finds record j of a run in the flat table of its group: run index 2 with p = 4 and j = 1
        // is record 9. It returns null when the table is absent or ends before that record, which
        // happens when a comparison session has fewer records.
        auto rowOf = [&](const Row& r, int j) -> const SplitRecord_S* {
            if (c == 0)
            {
                int n = 0;
                const SplitRecord_S* table = firstConditionRows(r.group, !splits, &n);
                const int at = r.lapIndex * p + j;
                return table && at < m_data.getSplitRowCount(r.group) ? table + at : nullptr;
            }
            const SplitRecord_S* const* tables = splits ? splitTables[r.group] : sectorTables[r.group];
            if (!tables || !tables[c - 1] || !counts[r.group])
                return nullptr;
            const int at = r.lapIndex * p + j;
            const int size = m_data.getDragRunCount(r.group, c - 1) * counts[r.group][c - 1];
            return at < size ? tables[c - 1] + at : nullptr;
        };
        // A sector record holds its own length, so the bounds have to be added up: 0.1 km and then
        // 0.2 km give 0 ~ 100 and 100 ~ 300. The sum stays in metres and is rounded only for
        // printing, so rounding errors do not build up from line to line.
        double runningMetres = 0;
        for (int j = 0; source && j < p && j < sourceRows; ++j)
        {
            const SplitRecord_S& sj = source[j];
            if (distanceRuns)
            {
                if (splits)
                    text += CString(L"0 ~ ") + integer(bound(distance(sj.distance))) + L",";
                else
                {
                    const double upper = runningMetres + sj.distance * 1000;
                    const double factor = m_data.getUnit() != 0 ? kFeet : 1.0;
                    text += integer(bound(runningMetres * factor)) + L" ~ " + integer(bound(upper * factor)) +
                            L",";
                    runningMetres = upper;
                }
            }
            else
            {
                // A sector starts at the top speed of the one before, so that neighbouring ranges
                // meet without a gap. The first sector and all splits use their own MinSpd.
                const double lower = splits ? sj.MinSpd : (j == 0 ? source[0].MinSpd : source[j - 1].MaxSpd);
                text += integer(bound(speed(lower))) + L" ~ " + integer(bound(speed(sj.MaxSpd))) + L",";
            }
            for (size_t i = 0; i < list.size(); ++i)
            {
                const SplitRecord_S* row = rowOf(list[i], j);
                const double t = row ? row->duration : 0;
                // The first condition is compared here with the reference record of the same
                // range. For later conditions the data object supplies the difference, looked up
                // by the run's position in the list.
                const double d = c == 0 ? diffRounded3(t, source[j].duration)
                                        : m_data.dragSplitTimeDiff(splits, c - 1, j, static_cast<int>(i));
                text += timeCell(t, d, 0.001) + L",";
                // A run without this record still gets its cells, so the runs to its right stay
                // under their own headings.
                text +=
                    fixed(row ? (distanceRuns ? speed(row->MaxSpd) : distance(row->distance)) : 0, 2) + L",";
            }
            text += L"\n";
        }
        text += L"\n";
    }
    return text;
}

CString CLapAnalysisTextExport::buildDragRunSplits(int view) const
{
    return dragSplitBlocks(view, false);
}

CString CLapAnalysisTextExport::buildDistanceRunSplits(int view) const
{
    return dragSplitBlocks(view, true);
}

CString CLapAnalysisTextExport::buildQuarterMileTable() const
{
    if (!dragGuard())
        return CString();
    const std::vector<Row> list = runRows();
    CString text = L"0-1/4 mile\n,";
    for (size_t i = 0; i < list.size(); ++i)
        text += buildLapLabel(static_cast<int>(i), list[i].lap) + (i + 1 < list.size() ? L",," : L"\n");
    text += str(191) + L",";
    for (size_t i = 0; i < list.size(); ++i)
        text += str(190) + L"," + str(192) + L" (" + m_data.getSpeedUnitText() + L")" +
                (i + 1 < list.size() ? L"," : L"\n");
    int count = 0;
    const TreePoint_S* tree = m_data.getChristmasTreePoints(&count);
    const TreePoint_S* ref = m_data.getSelectedChristmasTreePoints();
    if (tree && count > 0)
    {
        // The marks stand in the order of a run's tree points, since m indexes both; the shared
        // constant ties the array's size to the number of points per run.
        static const wchar_t* const marks[CLapAnalysisData::kTreePointsPerRun] = {
            L"60 ft,", L"330 ft,", L"1/8 mi,", L"1000 ft,", L"1/4 mi,"};
        for (int m = 0; m < CLapAnalysisData::kTreePointsPerRun; ++m)
        {
            text += marks[m];
            for (size_t i = 0; i < list.size(); ++i)
            {
                // The points of the runs follow one another in one flat array. With five points
                // per run, run index 2 and mark 3 is point 13; beyond the end a zero entry stands
                // in, which prints as a zero time and speed.
                const int at = static_cast<int>(i) * CLapAnalysisData::kTreePointsPerRun + m;
                const TreePoint_S e = at < count ? tree[at] : TreePoint_S{0, 0};
                text += timeCell(e.time, diffRounded3(e.time, ref ? ref[m].time : 0), 0.001) + L",";
                text += fixed(speed(e.speed), 2) + L",";
            }
            text += L"\n";
        }
    }
    text += L"\n";
    return text;
}

CString CLapAnalysisTextExport::buildWeightPowerSection() const
{
    if (!dragGuard())
        return CString();
    const SessList_S* s = m_data.getSession();
    CString text = str(761) + L"\n";
    text += str(763) + L" : " + integer(static_cast<int64_t>(s->carWeight)) + L" kg\n";
    text += str(764) + L" : " + integer(static_cast<int64_t>(s->racerWeight)) + L" kg\n";
    text += CString(L",") + str(200) + str(760) + L" (hp)\n";
    const CompareSessInfo_S* comps[2] = {m_data.getCompareInfo1(), m_data.getCompareInfo2()};
    int i = 0;
    for (const Row& r : runRows())
    {
        // The power figure needs the weight that was moving, car plus driver, and each comparison
        // session has its own. The session's weights apply to its own runs, and also where a
        // comparison has no info.
        double weight = s->carWeight + s->racerWeight;
        if (r.group > 0 && comps[r.group - 1])
            weight = comps[r.group - 1]->carWeight + comps[r.group - 1]->racerWeight;
        // The figure is the usual estimate from a quarter mile time: the weight in pounds divided
        // by the cube of t / 5.825. For 1500 kg and 11.65 s the quotient is 2, its cube 8, and
        // 3306.9 / 8 gives 413.4 hp.
        const double t = r.lap->duration;
        text += buildLapLabel(i++, r.lap) + L",";
        // A run without a time has no power figure.
        text += t > 0 ? fixed(weight * 2.204623 / std::pow(t / 5.825, 3), 1) : CString(kNoValue);
        text += L"\n";
    }
    text += L"\n";
    return text;
}

CString CLapAnalysisTextExport::buildText() const
{
    const SessList_S* s = m_data.getSession();
    if (!s)
        return CString();
    CString text;
    if (s->raceType == 4)
    {
        // Drag types 0 and 3 are reported as distance runs, the others as speed runs. In both
        // cases the sectors (view 0) come before the splits (view 1).
        if (s->dragType != 0 && s->dragType != 3)
        {
            text += buildDragRunSummary();
            text += buildDragRunSplits(0);
            text += buildDragRunSplits(1);
        }
        else
        {
            text += buildDistanceRunSummary();
            // The extra tables depend on the exact session name, so these texts must match the
            // stored names character for character. The power estimate is also given for 400 m,
            // which is close enough to a quarter mile for its formula.
            const bool quarter = s->sName == L"1/4 mile (1320 ft)" || s->sName == L"Christmas Tree";
            if (quarter)
                text += buildQuarterMileTable();
            if (quarter || s->sName == L"400 m")
                text += buildWeightPowerSection();
            text += buildDistanceRunSplits(0);
            text += buildDistanceRunSplits(1);
        }
        return text;
    }
    text += buildSummarySection();
    text += buildSpeedViewTable();
    text += buildSectorViewTable();
    text += buildSplitViewTable();
    text += buildPointSpeedViewTable();
    return text;
}

ExportResult_S exportLapAnalysisText(const CLapAnalysisData& data, const CString& path)
{
    if (!data.getSession())
        return ExportResult_S::nothing(L"no session");
    // The stores are checked before the target file is created, so a refused export leaves a file
    // already at that path untouched. Only the session's own id is passed, not those of the
    // comparison sessions.
    const CString damaged = damagedStoresText({data.getSession()->id}, true);
    if (!damaged.IsEmpty())
        return ExportResult_S::failed(damaged);
    // The whole text is built in memory before the file is opened, so the file is open only for
    // the write itself.
    const CString text = CLapAnalysisTextExport(data).buildText();
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    file.putAnsi(text);
    if (!file.commit())
        return ExportResult_S::failed(file.error());
    return ExportResult_S::ok();
}
