/*
 * Builds the HTML of the lap report and carries out the commands that its links and controls send
 * back. buildPage joins a header and four tables, and the rows of each table come from
 * comparedLaps, so session and comparison laps stand in the same order throughout. The cells read
 * arrays that readModel took from the analysis, so it has to run before the tables are built.
 * Commands arrive as tokens in runCommand; the handlers for the reference lap, the minimum lap
 * time and ignored laps end in a broadcast and do not rebuild the page themselves. A new minimum
 * lap time goes through applyMinLapTime, which updates the lap stores first and then derives the
 * best laps from them.
 */
#include "LapInfoPage.h"

#include "BestLapInfo.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LapAnalysisData.h"
#include "LapTimeFormat.h"
#include "LapTimeRange.h"
#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "ReportHtml.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;
// Speeds are held in km/h and distances in km; these factors apply only when m_nUnit is not 0. For
// example, 100 km/h is shown as 62.14.
const double kMphPerKmh = 0.621371192;
const double kFeetPerMetre = 3.2808399;
const wchar_t kBestMark[] = L"- BEST";
const wchar_t kNoValue[] = L"----";

// The text goes into the cell as it is, without escaping, so callers may pass markup but must
// escape foreign text themselves.
CString valueCell(const CString& cls, const CString& text, bool underline = false)
{
    if (underline)
        return L"<TD class='" + cls + L"' noWrap><p align='left'><u>" + text + L"</u></p></TD>\n";
    return L"<TD class='" + cls + L"' noWrap><p align='left'>" + text + L"</p></TD>\n";
}

// Closes both the data table and the layout table around it, matching the two TABLE tags that
// tableOpening writes.
const wchar_t kTableClosing[] = L"</TABLE>\n</TD>\n</TR>\n</TABLE>\n<BR /> \n";
} // namespace

// The unit comes from the global setting, not from the session; every value other than 0 counts as
// unit 1.
int CLapInfoPage::unitOf(const SessList_S*) const
{
    return getUnitSetting()->m_nDistanceUnit == 0 ? 0 : 1;
}

// Keeps pointers to the model's arrays rather than copying their contents here, so they are valid
// only as long as the model's arrays are. The table builders test each one for null before reading
// it.
void CLapInfoPage::readModel(const CLapAnalysisData& analysis)
{
    m_pBestSectors = analysis.getTheoreticalBest(&m_dTheoryTime);
    m_pRollingSectors = analysis.getRollingBest(&m_dRollingTime);
    m_pSectorExtremes = analysis.getSectorDurationRanges();
    m_pSplitExtremes = analysis.getSplitDurationRanges();
    m_pSplitSpeedExtremes = analysis.getSplitSpeedRanges();
}

// Without a session the body stays empty; a session without laps, or without an analysis, gets the
// no-laps text instead of the tables.
CString CLapInfoPage::buildPage()
{
    CString body;
    if (m_pSession != nullptr)
    {
        if (m_pSession->laps > 0 && m_pAnalysis != nullptr)
        {
            body = buildHeader();
            body += buildLapTable();
            body += buildSectorTable();
            body += buildSplitTable();
            body += buildPointSpeedTable();
        }
        else
            body = noLapsBody();
    }
    return reportPageHtml(lapInfoCss(), lapInfoScript(m_nZoom), body);
}

// Returns 0 when the slot has no session or comparison record, a number that then matches no lap
// with a positive id.
int CLapInfoPage::bestLapOfSlot(int slot) const
{
    if (slot == 0)
        return m_pSession ? m_pSession->bestLapNo : 0;
    const CompareSessInfo_S* info = slot == 1 ? m_pComp1Info : m_pComp2Info;
    return info ? info->bestLapNo : 0;
}

// Lists the laps of the session first, then those of comparison 1 and comparison 2. Each entry
// keeps the slot and the position within it, which rowOf needs to find the split rows, and a
// pointer into the lap array, not a copy.
std::vector<CLapInfoPage::ComparedLap_S> CLapInfoPage::comparedLaps() const
{
    std::vector<ComparedLap_S> out;
    const CompareSessInfo_S* infos[3] = {nullptr, m_pComp1Info, m_pComp2Info};
    for (int slot = 0; slot < 3; ++slot)
    {
        // Slot 0 has no comparison record, so its null entry in infos is not a reason to skip it;
        // a missing lap array is, for any slot.
        if ((slot > 0 && infos[slot] == nullptr) || m_pLaps[slot] == nullptr)
            continue;
        int count = m_nLapCounts[slot];
        // The session's rows never exceed its own lap count.
        if (slot == 0 && m_pSession != nullptr && m_pSession->laps < count)
            count = m_pSession->laps;
        for (int i = 0; i < count; ++i)
            out.push_back({slot, i, &m_pLaps[slot][i]});
    }
    return out;
}

// The prefix tells which session a lap belongs to, since lap numbers can repeat between sessions:
// lap 7 reads "Lap 7" in the session and "C1: Lap 7" in the first comparison.
CString CLapInfoPage::rowLabel(const ComparedLap_S& c) const
{
    // The best-lap test goes first: an ignored best lap is still labelled best.
    const int n = c.lap->id;
    const bool best = n == bestLapOfSlot(c.slot);
    const bool ignored = c.lap->bFailed == 1;
    CString label;
    switch (c.slot)
    {
    case 0:
        if (best)
            label.Format(L"Lap %d %s", n, kBestMark);
        else if (ignored)
            label.Format(L"Lap %d (%s)", n, lang(964));
        else
            label.Format(L"Lap %d", n);
        break;
    case 1:
        if (best)
            label.Format(L"C1: Lap %d %s", n, kBestMark);
        else if (ignored)
            label.Format(L"C1: Lap %d (%s)", n, lang(964));
        else
            label.Format(L"C1: Lap %d", n);
        break;
    default:
        if (best)
            label.Format(L"C2 : Lap %d %s", n, kBestMark);
        else if (ignored)
            label.Format(L"C2 : Lap %d (%s)", n, lang(964));
        else
            label.Format(L"C2 : Lap %d", n);
        break;
    }
    return label;
}

// Both ids must match, because the lap number alone could also pick a lap of another compared
// session.
bool CLapInfoPage::isReference(const ComparedLap_S& c) const
{
    return sessionIdOfSlot(c.slot) == m_nRefSessId && c.lap->id == m_nRefLapId;
}

// Finds row k of a lap in the flat array of its slot, where each lap takes m_nSplitCount rows in
// succession. Returns null when the array is missing or too short, which the tables show as
// "----".
const SplitRecord_S* CLapInfoPage::rowOf(const ComparedLap_S& c, int k, bool sectors) const
{
    const SplitRecord_S* rows = sectors ? m_pSectors[c.slot] : m_pSplits[c.slot];
    // With 4 rows per lap, the lap at index 2 has its row k = 1 at 2 * 4 + 1 = 9. The product is
    // formed in 64 bits so that it cannot overflow before the range check.
    const long long at = static_cast<long long>(c.index) * m_nSplitCount + k;
    if (rows == nullptr || k < 0 || k >= m_nSplitCount || at >= m_nSplitRows[c.slot])
        return nullptr;
    return &rows[at];
}

// Leaves the header row and THEAD open after the label and time columns; the caller adds its own
// columns and must close both.
CString CLapInfoPage::tableOpening(const CString& title) const
{
    return L"<H3>" + title +
           L"</H3>\n<TABLE style=\"MARGIN-BOTTOM: 30px\" >\n<TR vAlign=top>\n<TD>\n<TABLE class=data_table "
           L">\n<THEAD>\n<TR class=data_row>\n<TH class=data_header noWrap id=LapHeader></TH>\n"
           L"<TH class=data_header noWrap id=TimeHeader>" +
           lang(190) + L" (" + lang(608) + L")" + L"</TH>\n";
}

// Shared by all four tables, so a lap's time, difference and marks look the same in each. A
// difference of zero after rounding is left out, as on the reference lap itself.
CString CLapInfoPage::lapTimeCell(const ComparedLap_S& c, const CString& valueClass) const
{
    const double refDuration = m_pRefLap ? m_pRefLap->duration : 0.0;
    CString text = formatLapTime(c.lap->duration);
    const double d = diffRounded3(c.lap->duration, refDuration);
    if (d != 0)
        text += L" (" + formatLapTimeDiff(d) + L")";
    // Compared after rounding to three decimals, so laps that show the same time as the extreme
    // get the same mark.
    const bool best = m_pLapExtremes && equalRounded3(c.lap->duration, m_pLapExtremes->minDuration);
    const bool worst = m_pLapExtremes && equalRounded3(c.lap->duration, m_pLapExtremes->maxDuration);
    return valueCell(valueClass, markBestWorst(text, best, worst));
}

namespace
{
// The label cell: a link that shows the lap on the map.
CString labelCell(const CString& cls, int slot, int lapId, const CString& label)
{
    // The link sends slot and lap id back as a goToMap command, which onCmdGoToMap receives. The
    // label is inserted unescaped.
    CString cell;
    cell.Format(L"<TD class='%s' noWrap><a href=\"javascript:OnClick=goToMap('%d','%d')\">%s</a></TD>\n", cls,
                slot, lapId, label);
    return cell;
}
} // namespace

// Writes the track name, the compared sessions, the reference lap link and the choice of minimum
// lap time. It is not a pure reader: it can raise the minimum in the session record.
CString CLapInfoPage::buildHeader()
{
    if (m_pSession == nullptr)
        return CString();
    LocaleScopeC cLocale;
    SessList_S& row = *m_pSession;
    CString out;

    CString name = row.sName;
    // The name stored in the session stays in use when no map is linked or when the map cannot be
    // read.
    if (row.mapId >= 1)
    {
        CTrackMapDb& maps = CTrackMapDb::getInstance();
        TrackMap_S track;
        if (maps.queryTrackMapById(row.mapId, &track, false))
            name = maps.getTrackDisplayName(row.mapId, CRegistrySetting::g_GetDisplayLanguage());
    }
    out += L"<h1>" + htmlEscape(name) + L"</h1>";

    if (row.comp1 > 0 || row.comp2 > 0)
    {
        CSessListDb* list = CSessListDb::getInstance();
        const int comps[2] = {row.comp1, row.comp2};
        for (int c = 0; c < 2; ++c)
        {
            // An id of 0 or less means that this comparison is not set; the other one may still
            // be, so the loop goes on.
            if (comps[c] <= 0)
                continue;
            SessList_S other;
            if (list)
                list->querySessionById(comps[c], &other);
            CString line;
            if (c == 0)
                line.Format(L"C1: %s -- %s", htmlEscape(other.userName), htmlEscape(other.startDateTime));
            else
                line.Format(L"C2: %s -- %s", htmlEscape(other.userName), htmlEscape(other.startDateTime));
            out += L"<span color='white'>" + line + L"</span><br>";
        }
        out += L"<br>";
    }

    CString refLabel;
    // A reference from the session itself has no prefix. Otherwise it is C1 if its session id
    // equals comp1, and C2 in every other case.
    if (m_nRefSessId == row.id)
        refLabel.Format(L"Lap %d", m_nRefLapId);
    else
        refLabel.Format(L"C%s: Lap %d", m_nRefSessId == row.comp1 ? L"1" : L"2", m_nRefLapId);
    out += L"<span color='white'>" + lang(801) +
           L": </span>&nbsp;&nbsp;<a style=\"text-decoration: none; color: #ffc20e; font-weight: bold\" "
           L"href=\"javascript:OnClick=SetRefLap()\">" +
           refLabel + L"</a><br>";

    // The limit is raised in the session record itself, through the reference, and before the
    // choices are built from that record: a stored 0 becomes 10.
    if (row.minValidLapTime < 10)
        row.minValidLapTime = 10;
    out += L"<span color='white'>" + lang(1012) +
           L": </span>&nbsp;&nbsp;<select id='min_lap_time' onChange='javascript:SetMinLapTime();'><br>";
    const MinLapTimeChoices_S choices = minLapTimeChoices(&row);
    for (size_t i = 0; i < choices.seconds.size(); ++i)
    {
        const int s = choices.seconds[i];
        CString option;
        option.Format(L"<option value=\"%d\"%s>%d</option><br>", s,
                      static_cast<int>(i) == choices.selected ? L" selected" : L"", s);
        out += option;
    }
    out += L"</select><span color='white'>" + lang(369) + L"</span>";
    return out;
}

// One pass over the laps both writes the rows and gathers the sums for the average row at the end.
// The sums stay in km/h and km, and conversion happens at output.
CString CLapInfoPage::buildLapTable()
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    LocaleScopeC cLocale;
    const CString diff = lang(608);
    CString out = tableOpening(lang(610));
    out += L"<TH class=data_header noWrap id=MaxSpeedHeader>" + lang(298) + L" (" + diff + L") (" +
           m_strSpeedUnit + L")</TH>\n";
    out += L"<TH class=data_header noWrap id=MinSpeedHeader>" + lang(609) + L" (" + diff + L") (" +
           m_strSpeedUnit + L")</TH>\n";
    out += L"<TH class=data_header noWrap id=AvgSpeedHeader>" + lang(297) + L" (" + diff + L") (" +
           m_strSpeedUnit + L")</TH>\n";
    out += L"<TH class=data_header noWrap id=DistanceHeader>" + lang(191) + L" (" + diff + L") (" +
           m_strDistUnit + L")</TH></TR>\n</THEAD>\n";

    const double speedFactor = m_nUnit != 0 ? kMphPerKmh : 1.0;
    const double distFactor = m_nUnit != 0 ? kFeetPerMetre : 1.0;
    // Converts km to metres and then to feet if needed: 1.2 km becomes 1200 m or 3937.01 ft. A
    // negative distance is shown as 0.
    auto shownDistance = [&](double km) { return km < 0 ? 0.0 : km * 1000.0 * distFactor; };
    // Without a reference or extremes, zeroed records stand in, so the code below needs no null
    // tests; differences are then taken against 0.
    const LapRecord_S ref = m_pRefLap ? *m_pRefLap : LapRecord_S{};
    const LapExtremes_S e = m_pLapExtremes ? *m_pLapExtremes : LapExtremes_S{};

    double sums[5] = {};
    int valid = 0;
    for (const ComparedLap_S& c : comparedLaps())
    {
        const LapRecord_S& lap = *c.lap;
        // This comes before the hiding test, yet ignored laps stay out of the sums either way, so
        // hiding them does not change the averages. Valid comparison laps count as well as the
        // session's own.
        if (lap.bFailed == 0)
        {
            const double v[5] = {lap.duration, lap.MaxSpd, lap.MinSpd, lap.AvgSpd, lap.distance};
            // A negative value adds 0, but the lap still counts in the divisor.
            for (int j = 0; j < 5; ++j)
                sums[j] += v[j] < 0 ? 0.0 : v[j];
            ++valid;
        }
        // Hiding goes by any non-zero bFailed and applies even if the lap is the reference or the
        // best one.
        if (lap.bFailed != 0 && m_bHideIgnored)
            continue;
        CString labelClass = L"data_track";
        CString cls = L"data";
        // The reference test goes first, so an ignored lap chosen as the reference is shown as
        // selected.
        if (isReference(c))
            labelClass = cls = L"data_selected";
        else if (lap.bFailed == 1)
            labelClass = cls = L"data_ignored";
        out += L"<TR>\n" + labelCell(labelClass, c.slot, lap.id, rowLabel(c));
        out += lapTimeCell(c, cls);

        struct SpeedCell
        {
            double value, refValue, best, worst;
        };
        // Each entry holds value, reference, best and worst. The highest figure is best in all
        // three, so for the minimum speed the best lap is the one with the highest minimum.
        const SpeedCell speeds[3] = {{lap.MaxSpd, ref.MaxSpd, e.maxMaxSpd, e.minMaxSpd},
                                     {lap.MinSpd, ref.MinSpd, e.maxMinSpd, e.minMinSpd},
                                     {lap.AvgSpd, ref.AvgSpd, e.maxAvgSpd, e.minAvgSpd}};
        for (const SpeedCell& s : speeds)
        {
            const double v = s.value * speedFactor;
            const CString text = fixed2(v) + signedDiff(diffRounded2(v, s.refValue * speedFactor));
            // The marks compare the unconverted km/h values with the extremes, which are in the
            // same unit; the converted value serves only for the text.
            out += valueCell(
                cls, markBestWorst(text, equalRounded2(s.value, s.best), equalRounded2(s.value, s.worst)));
        }
        const double dist = shownDistance(lap.distance);
        const CString distText = fixed2(dist) + signedDiff(diffRounded2(dist, shownDistance(ref.distance)));
        // For distance the order is reversed: the shortest lap is best and the longest worst. Both
        // sides are turned into metres first, so two decimals mean centimetres; in km they would
        // mean steps of 10 m.
        out += valueCell(cls,
                         markBestWorst(distText, equalRounded2(lap.distance * 1000.0, e.minDistance * 1000.0),
                                       equalRounded2(lap.distance * 1000.0, e.maxDistance * 1000.0)));
        out += L"</TR>\n";
    }

    out += L"<TR>\n<TD class='data_avg' noWrap>" + lang(199) + L"</TD>\n";
    if (valid > 0)
    {
        out += valueCell(L"data_avg", formatLapTime(sums[0] / valid));
        for (int j = 1; j <= 3; ++j)
            out += valueCell(L"data_avg", fixed2(sums[j] / valid * speedFactor));
        // The sums are in km, hence the factor 1000 before the unit factor.
        out += valueCell(L"data_avg", fixed2(sums[4] / valid * 1000.0 * distFactor));
    }
    else
    {
        // No valid lap: there is nothing to average.
        for (int j = 0; j < 5; ++j)
            out += valueCell(L"data_avg", kNoValue);
    }
    out += L"</TR>\n";
    out += kTableClosing;
    return out;
}

CString CLapInfoPage::buildSectorTable()
{
    return buildPointTable(0);
}

CString CLapInfoPage::buildSplitTable()
{
    return buildPointTable(1);
}

CString CLapInfoPage::buildPointSpeedTable()
{
    return buildPointTable(2);
}

// One builder for three tables: kind 0 shows sector times, kind 1 times from the start to each
// split point, kind 2 the speeds of the split rows. Kinds 1 and 2 read the same split rows and
// differ in the field shown and in the extremes.
CString CLapInfoPage::buildPointTable(int kind)
{
    if (m_pSession == nullptr || m_pSession->laps < 1 || m_pLaps[0] == nullptr)
        return CString();
    LocaleScopeC cLocale;
    const int n = m_nSplitCount;
    const CString diff = lang(608);
    static const int titles[3] = {612, 613, 614};
    CString out = tableOpening(lang(titles[kind]));
    for (int k = 1; k <= n; ++k)
    {
        CString label;
        if (kind == 0)
        {
            // With four points the sector headers run S-1, 1-2, 2-3, 3-F, the split headers S-1,
            // S-2, S-3, S-F and the speed headers 1, 2, 3, F. A single sector covers the whole lap
            // and reads S-F.
            if (k == 1)
                label.Format(L"S-%s (%s)", n == 1 ? L"F" : L"1", diff);
            else if (k < n)
                label.Format(L"%d-%d (%s)", k - 1, k, diff);
            else
                label.Format(L"%d-F (%s)", n - 1, diff);
        }
        else if (kind == 1)
        {
            if (k < n)
                label.Format(L"S-%d (%s)", k, diff);
            else
                label.Format(L"S-F (%s)", diff);
        }
        else
        {
            if (k < n)
                label.Format(L"%d (%s) (%s)", k, diff, m_strSpeedUnit);
            else
                label.Format(L"F (%s) (%s)\n", diff, m_strSpeedUnit);
        }
        CString cell;
        cell.Format(L"<TH class=data_header noWrap id=Sector%d>%s</TH>\n", k, label);
        out += cell;
    }
    out += L"</TR></THEAD>\n";

    const double speedFactor = m_nUnit != 0 ? kMphPerKmh : 1.0;
    const SplitRecord_S* refRows = kind == 0 ? m_pRefSectors : m_pRefSplits;
    const double* extremes = kind == 0   ? m_pSectorExtremes
                             : kind == 1 ? m_pSplitExtremes
                                         : m_pSplitSpeedExtremes;
    for (const ComparedLap_S& c : comparedLaps())
    {
        const LapRecord_S& lap = *c.lap;
        if (lap.bFailed != 0 && m_bHideIgnored)
            continue;
        CString labelClass = L"data_track";
        CString cls = L"data";
        if (isReference(c))
            labelClass = cls = L"data_selected";
        else if (lap.bFailed == 1)
            labelClass = cls = L"data_ignored";
        out += L"<TR>\n" + labelCell(labelClass, c.slot, lap.id, rowLabel(c));
        out += lapTimeCell(c, cls);
        for (int k = 0; k < n; ++k)
        {
            const SplitRecord_S* row = rowOf(c, k, kind == 0);
            const SplitRecord_S empty{};
            // A missing row is read as zeros, which leads to "----" below, so every lap still gets
            // n cells and the columns stay aligned.
            const SplitRecord_S& r = row ? *row : empty;
            const SplitRecord_S& refRow = refRows ? refRows[k] : empty;
            // The extremes are stored in pairs, best then worst: column k = 2 uses entries 4 and
            // 5.
            const double best = extremes ? extremes[2 * k] : 0.0;
            const double worst = extremes ? extremes[2 * k + 1] : 0.0;
            CString text;
            bool underline = false;
            if (kind == 2)
            {
                const double v = r.MaxSpd * speedFactor;
                if (v <= 0)
                    text = kNoValue;
                else
                    text = fixed2(v) + signedDiff(diffRounded2(v, refRow.MaxSpd * speedFactor));
                text = markBestWorst(text, equalRounded2(r.MaxSpd, best), equalRounded2(r.MaxSpd, worst));
            }
            else
            {
                if (r.duration == 0)
                    text = kNoValue;
                else
                {
                    text = formatLapTime(r.duration);
                    const double d = diffRounded3(r.duration, refRow.duration);
                    // Differences below a millisecond are dropped, since subtracting doubles can
                    // leave a tiny remainder that is not exactly 0.
                    if (std::fabs(d) >= 0.001)
                        text += L" (" + formatLapTimeDiff(d) + L")";
                }
                text = markBestWorst(text, equalRounded3(r.duration, best), equalRounded3(r.duration, worst));
                if (kind == 0 && m_pRollingSectors != nullptr)
                {
                    // Underlines a sector time that occurs in the rolling best lap. The comparison
                    // is exact, unlike the rounded one for the marks, and the loop ends at the
                    // first match.
                    for (int j = 0; j < n && !underline; ++j)
                        underline = r.duration == m_pRollingSectors[j];
                }
            }
            out += valueCell(cls, text, underline);
        }
        out += L"</TR>\n";
    }

    // The theoretical and rolling best rows appear only in the sector table and only when no
    // comparison is set.
    if (kind == 0 && m_pSession->comp1 == 0 && m_pSession->comp2 == 0)
    {
        out += L"<TR>\n<TD class='data_theory' noWrap>" + lang(742) + L"</TD>\n";
        out += valueCell(L"data_theory", formatLapTime(m_dTheoryTime));
        for (int k = 0; k < n; ++k)
            out += valueCell(L"data_theory", formatLapTime(m_pBestSectors ? m_pBestSectors[k] : 0.0));
        out += L"</TR>\n";
        out += L"<TR>\n<TD class='data_theory' noWrap><u>" + lang(749) + L"</u></TD>\n";
        // Underlined like the matching sector times above, so the row also serves as their key.
        out += valueCell(L"data_theory", formatLapTime(m_dRollingTime), true);
        for (int k = 0; k < n; ++k)
            out += valueCell(L"data_theory", formatLapTime(m_pRollingSectors ? m_pRollingSectors[k] : 0.0),
                             true);
        out += L"</TR>\n";
    }
    out += kTableClosing;
    return out;
}

// Each handler returns true when the command name and token count are its own, even if it then
// changes nothing; that ends the chain.
void CLapInfoPage::runCommand(const std::vector<CString>& tokens)
{
    // The first command that knows its name runs; an unknown one is dropped.
    onCmdGoToMap(tokens) || onCmdSetRefLap(tokens) || onCmdSetMinLapTime(tokens) ||
        onCmdShowIgnoreLap(tokens);
}

bool CLapInfoPage::onCmdGoToMap(const std::vector<CString>& tokens)
{
    return runGoToMapCommand(tokens, hooks.selectMapButton);
}

bool CLapInfoPage::onCmdSetRefLap(const std::vector<CString>& tokens)
{
    if (tokens.size() != 2 || tokens[1] != L"SetRefLap")
        return false;
    // The dialog starts from the current reference and changes these copies. The page's own
    // reference is not set here; the new one goes out with the broadcast.
    int sessId = m_nRefSessId;
    int lapId = m_nRefLapId;
    if (hooks.chooseReferenceLap && hooks.chooseReferenceLap(m_pSession, sessId, lapId))
    {
        // Session id first, then lap id. The array lives on this stack frame, so a receiver must
        // copy the values and not keep the pointer.
        int32_t data[2] = {sessId, lapId};
        getAppNotifyRegistry().broadcast(-1, NOTIFY_REFERENCE_LAP_SET, data);
    }
    return true;
}

bool CLapInfoPage::onCmdSetMinLapTime(const std::vector<CString>& tokens)
{
    if (tokens.size() != 3 || tokens[1] != L"SetMinLapTime")
        return false;
    // The command was recognised, so it counts as handled even though there is no session to
    // change.
    if (m_pSession == nullptr)
        return true;
    // The stores and records are updated before the broadcast, so that listeners read the new lap
    // validity and best laps.
    applyMinLapTime(m_pSession, commandTokenInt(tokens[2]));
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LAP_VALIDITY_CHANGED, nullptr);
    return true;
}

bool CLapInfoPage::onCmdShowIgnoreLap(const std::vector<CString>& tokens)
{
    if (tokens.size() != 2 || tokens[1] != L"ShowIgnoreLap")
        return false;
    // Only announces the request; m_bHideIgnored is not changed here.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SHOW_IGNORED_LAPS, nullptr);
    return true;
}

// Applies a new minimum lap time in three steps whose order matters: the lap stores of the session
// and its comparisons, then the minimum in the session list, then the best laps, which are queried
// from the stores just updated. A null row does nothing.
void applyMinLapTime(SessList_S* row, int seconds)
{
    if (row == nullptr)
        return;
    const int ids[3] = {0, row->comp1, row->comp2};
    for (int s = 0; s < 3; ++s)
    {
        // Variant 0 is the session's own store and is processed in every case; a comparison takes
        // part only if its id is above 0.
        if (s == 0 || ids[s] > 0)
        {
            CSessAnaDb store(row->id, ids[s]);
            store.applyMinLapTime(seconds);
        }
    }
    CSessListDb* list = CSessListDb::getInstance();
    if (list != nullptr)
    {
        // The record keeps the minimum the list holds.
        SessList_S* current = list->getCurSession();
        // Read before the update, so that the old minimum can be put back in the current record if
        // the write fails.
        const int before = current ? current->minValidLapTime : 0;
        bool written = list->updateMinValidLapTime(seconds, 0);
        if (!written && current)
            current->minValidLapTime = before;
        // Fastest lap and highest speed are separate queries and may name different laps. The
        // records start zeroed, so a query that fills in nothing leaves lap number 0.
        auto bestOf = [&](int variant) {
            CSessAnaDb store(row->id, variant);
            LapRecord_S fastest{};
            LapRecord_S fastestSpeed{};
            store.queryFastestLap(&fastest, false);
            store.queryMaxSpeedLap(&fastestSpeed, false);
            BestLapInfo_S info;
            info.maxSpdLapNo = fastestSpeed.id;
            info.maxSpd = fastestSpeed.MaxSpd;
            info.bestLapNo = fastest.id;
            info.bestLapTime = fastest.duration;
            return info;
        };
        // The call stands left of the && so that the best lap is written even after the minimum
        // failed; one message then covers both writes.
        written = list->updateBestLap(row->id, bestOf(0)) && written;
        if (!written)
            guiServices().messageBox(sessionListWriteFailureText(kChangeNotSavedText, list->lastWriteErrno()),
                                     kGuiMessageError);
        // The comparison records are changed in place through the pointers from the list, with no
        // write call here. This also happens after a failed write, so rowLabel finds the new best
        // lap numbers.
        CompareSessInfo_S* infos[2] = {nullptr, nullptr};
        list->getCompareInfos(&infos[0], &infos[1]);
        for (CompareSessInfo_S* info : infos)
        {
            if (info == nullptr || info->sessId <= 0)
                continue;
            const BestLapInfo_S b = bestOf(info->sessId);
            info->bestLapTime = b.bestLapTime;
            info->bestLapNo = b.bestLapNo;
            info->maxSpd = b.maxSpd;
            info->maxSpdLapNo = b.maxSpdLapNo;
        }
    }
}
