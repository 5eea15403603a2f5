/*
 * Builds the texts and numbers the chart panel shows for laps, gates, splits, sectors, drag runs
 * and session details. For the comparison table, gateTableValues lays out split and sector times
 * per slot, and formatValueColumns can turn such columns into text, measured against slot 0. That
 * is why compactLapChoices moves chosen laps to the front. The label functions produce the
 * matching row names, for circuits by row number and for drag runs by distance or speed. All
 * functions work from their arguments and keep no state.
 */
#include "ChartPanelRules.h"

#include "BeaconLines.h"
#include "GeoCalc.h"
#include "LangString.h"
#include "LapTimeFormat.h"

namespace chartpanel
{
namespace
{
const double kFeetPerMetre = 3.2808399;
const double kMphPerKmh = 0.621371192;

int roundHalfUp(double v)
{
    // The cast cuts toward zero, so this rounds to nearest only for values from 0 up: 60.6 gives
    // 61, but -1.7 would give -1.
    return static_cast<int>(v + 0.5);
}
} // namespace

CString lapChooserText(int comp, const LapRecord_S& lap, bool best)
{
    // A failed lap shows bare dashes in place of the bracketed time, as in "Lap 05  ----".
    const CString time = lap.bFailed == 1 ? CString(L"----") : L"(" + formatLapTime(lap.duration) + L")";
    CString text;
    if (comp == 0)
        text.Format(L"Lap %02d  %s", lap.id, time.GetString());
    else
        text.Format(L"C%d - Lap %02d  %s", comp, lap.id, time.GetString());
    if (best)
        text += L" - BEST";
    return text;
}

// Closes gaps among the first three slots, where 0 means empty, and keeps the order of the laps:
// {0, 5, 7} becomes {5, 0, 7} and then {5, 7, 0}, while {0, 0, 7} becomes {7, 0, 0} in the first
// step.
void compactLapChoices(int choice[kSlots])
{
    if (choice[0] == 0)
    {
        const int from = choice[1] != 0 ? 1 : (choice[2] != 0 ? 2 : -1);
        if (from > 0)
        {
            choice[0] = choice[from];
            choice[from] = 0;
        }
    }
    if (choice[1] == 0 && choice[2] != 0)
    {
        choice[1] = choice[2];
        choice[2] = 0;
    }
}

// Types {0, 3, 3} give "S/F", "S1", "S2". Any type other than 0, 1 and 3 adds no entry, so a
// position in the result is not always the gate's index.
std::vector<CString> gateChooserTexts(const std::vector<int>& types)
{
    std::vector<CString> out;
    int split = 0;
    for (int type : types)
    {
        if (type == 0)
            out.push_back(L"S/F");
        else if (type == 1)
            out.push_back(L"S");
        else if (type == 3)
        {
            CString t;
            t.Format(L"S%d", ++split);
            out.push_back(t);
        }
    }
    return out;
}

std::vector<CString> gateChooserTexts(const Beacon_S* gates, int count)
{
    std::vector<int> types;
    for (int i = 0; gates && i < count; ++i)
        types.push_back(gates[i].type);
    return gateChooserTexts(types);
}

int gateSegments(const Beacon_S* gates, int count)
{
    if (!gates || count <= 0)
        return 0;
    // With a separate start gate, four gates bound three segments; otherwise each gate counts for
    // one, giving four.
    return gates[0].type == 1 ? count - 1 : count;
}

// Each split runs from the start, so three rows read "S-1", "S-2", "S-F".
std::vector<CString> circuitSplitLabels(int rows)
{
    std::vector<CString> out;
    for (int r = 0; r < rows; ++r)
    {
        CString t;
        if (r == rows - 1)
            t = L"S-F";
        else
            t.Format(L"S-%d", r + 1);
        out.push_back(t);
    }
    return out;
}

// Each sector runs from one gate to the next, so four rows read "S-1", "1-2", "2-3", "3-F". The
// first-row test comes before the last-row test because a single row is both.
std::vector<CString> circuitSectorLabels(int rows)
{
    std::vector<CString> out;
    for (int r = 0; r < rows; ++r)
    {
        CString t;
        if (r == 0)
            t = rows == 1 ? L"S-F" : L"S-1";
        else if (r == rows - 1)
            t.Format(L"%d-F", r);
        else
            t.Format(L"%d-%d", r, r + 1);
        out.push_back(t);
    }
    return out;
}

std::vector<CString> quarterMileLabels()
{
    return {L"60 ft", L"330 ft", L"1/8 mi", L"1000 ft", L"1/4 mi"};
}

std::vector<CString> dragSplitLabels(int dragType, int unit, const SplitRecord_S* splits, int rows)
{
    // This type has five fixed marks; the records and the row count are ignored.
    if (dragType == 3)
        return quarterMileLabels();
    std::vector<CString> out;
    const double distFactor = unit != 0 ? kFeetPerMetre : 1.0;
    const double speedFactor = unit != 0 ? kMphPerKmh : 1.0;
    for (int r = 0; splits && r < rows; ++r)
    {
        CString t;
        // Distances are scaled by 1000 before the unit factor, so 0.1 reads "0-100" in metres and
        // "0-328" in feet.
        if (dragType == 0)
            t.Format(L"0-%d", roundHalfUp(splits[r].distance * 1000.0 * distFactor));
        else
            t.Format(L"%d-%d", roundHalfUp(splits[r].MinSpd * speedFactor),
                     roundHalfUp(splits[r].MaxSpd * speedFactor));
        out.push_back(t);
    }
    return out;
}

std::vector<CString> dragSectorLabels(int dragType, int unit, const SplitRecord_S* sectors, int rows)
{
    if (dragType == 3)
        return quarterMileLabels();
    std::vector<CString> out;
    const double distFactor = unit != 0 ? kFeetPerMetre : 1.0;
    const double speedFactor = unit != 0 ? kMphPerKmh : 1.0;
    double before = 0;
    for (int r = 0; sectors && r < rows; ++r)
    {
        CString t;
        if (dragType == 0)
        {
            // The running sum stays unrounded, so rounding errors do not add up along the run. Two
            // sectors of 0.1 in feet read "0-328" and "328-656".
            const double from = before, to = before + sectors[r].distance * 1000.0 * distFactor;
            t.Format(L"%d-%d", roundHalfUp(from), roundHalfUp(to));
            before = to;
        }
        else
        {
            // Each range starts at the top speed of the sector before it, not at its own minimum,
            // so consecutive labels join without a gap.
            const double from = r == 0 ? sectors[0].MinSpd : sectors[r - 1].MaxSpd;
            t.Format(L"%d-%d", roundHalfUp(from * speedFactor), roundHalfUp(sectors[r].MaxSpd * speedFactor));
        }
        out.push_back(t);
    }
    return out;
}

// Slot 0 is always written as absolute times. With diff set, later slots show their difference
// from slot 0 in the same row; a row slot 0 does not have falls back to the absolute time. Columns
// from n on are left empty, which removes texts of an earlier call.
void formatValueColumns(const std::vector<double> values[kSlots], int n, bool diff,
                        std::vector<CString> out[kSlots])
{
    for (int k = 0; k < kSlots; ++k)
    {
        out[k].clear();
        if (k >= n)
            continue;
        for (size_t r = 0; r < values[k].size(); ++r)
        {
            const double v = values[k][r];
            if (diff && k > 0 && r < values[0].size())
            {
                const double d = diffRounded3(v, values[0][r]);
                out[k].push_back(d == 0.0 ? CString(L"00.000") : formatLapTimeDiff(d));
            }
            else
                out[k].push_back(formatLapTime(v));
        }
    }
}

// Gives each used slot exactly s rows: surplus records are ignored and missing ones stay 0. The
// first sector equals the first split and later ones are the difference of neighbouring splits, so
// splits of 20, 45 and 70 give sectors of 20, 25 and 25.
void gateTableValues(const std::vector<SplitRecord_S>* lists, int n, int s, std::vector<double> split[kSlots],
                     std::vector<double> sector[kSlots])
{
    for (int k = 0; k < kSlots; ++k)
    {
        split[k].clear();
        sector[k].clear();
        if (k >= n || s <= 0)
            continue;
        split[k].assign(static_cast<size_t>(s), 0.0);
        sector[k].assign(static_cast<size_t>(s), 0.0);
        const std::vector<SplitRecord_S>& list = lists[k];
        for (int r = 0; r < s && r < static_cast<int>(list.size()); ++r)
            split[k][size_t(r)] = list[size_t(r)].duration;
        for (int r = 0; r < s; ++r)
            sector[k][size_t(r)] =
                r == 0 ? split[k][0] : diffRounded3(split[k][size_t(r)], split[k][size_t(r - 1)]);
    }
}

bool equalSectorsAccepted(int value)
{
    return value >= 1 && value <= kMaxEqualSectors;
}

// Returns the index of the found lap with the longest time left after its gate. Totals of 90 and
// 95 with 30 and 40 before the gate leave 60 and 55, so index 0 wins. On a tie the earlier lap
// stays, and when no lap has time left the result is -1 with a remaining time of 0.
int longestRemainingLap(const ReplayLapPart_S* parts, int n, double* remaining)
{
    int best = -1;
    double longest = 0;
    for (int k = 0; k < n; ++k)
    {
        if (!parts[k].found)
            continue;
        const double rest = parts[k].total - parts[k].beforeGate;
        if (rest > longest)
        {
            longest = rest;
            best = k;
        }
    }
    if (remaining)
        *remaining = longest;
    return best;
}

CString sessionConditionCaption(const SessList_S& session, const DragCondition_S* first)
{
    int speed = 0;
    // The speed is cut to a whole number, so 100 km/h becomes 62 mph; without a condition it stays
    // 0.
    if (first)
        speed = static_cast<int>(first->unit == 1 ? first->v1 * kMphPerKmh : first->v1);
    CString t;
    t.Format(L"%d %s - %s", speed, session.unit != 0 ? L"mph" : L"km/h", session.sName.GetString());
    return t;
}

CString traceCaption(const SessList_S& session, const CString& catalogueName, const CString& conditionCaption,
                     bool languageChange)
{
    CString caption = session.sName;
    // The catalogue name replaces the session's own only for a positive map id and a name that
    // does not begin with "*".
    const bool catalogue = session.mapId > 0 && session.sName.Left(1) != L"*";
    if (catalogue)
        caption = catalogueName;
    // After a language change the drag texts win even over a catalogue name. Drag types other than
    // 0 and 3 keep the caption chosen so far.
    if ((!catalogue || languageChange) && session.raceType == RACE_DRAG)
    {
        if (session.dragType == 0)
            caption = conditionCaption;
        else if (session.dragType == 3)
            caption = L"0-1/4 mile";
    }
    return caption;
}

void dataLogSummary(const SessList_S& session, bool metric, std::vector<CString>* labels,
                    std::vector<CString>* values)
{
    labels->clear();
    values->clear();
    const CString br = L"\r\n";
    CString text;
    // Labels and values are paired only by position, so the order of these ids must match the
    // order in which the values are added below.
    const int ids[4] = {233, 234, 232, 235};
    for (int id : ids)
    {
        loadLangString(id, text);
        labels->push_back(text + L": " + br);
    }
    CString hz;
    hz.Format(L"%s: %s", L"Hz", br.GetString());
    labels->push_back(hz);

    values->push_back(session.startDateTime + br);
    // The end is not stored; it is the start plus the duration with its fraction cut off.
    const int32_t end = session.startTime + static_cast<int32_t>(session.duration);
    values->push_back(formatSessStartDateTime(end, session.timezone) + br);
    values->push_back(session.strTotalTime + br);
    CString dist;
    const double metres = session.distance * 1000.0 * (metric ? 1.0 : kFeetPerMetre);
    dist.Format(L"%d %s", roundHalfUp(metres), metric ? L"m" : L"ft");
    values->push_back(dist);
    CString rate;
    rate.Format(L"%d", session.nHz);
    values->push_back(rate);
}

CString computedGateLine(const Beacon_S& gate)
{
    // A gate is held as one point with heading and width, so its two ends are computed before the
    // line can be written.
    double e[4];
    gateEndPointsSphere(gate.lat, gate.lon, gate.heading, static_cast<double>(gate.width), e);
    return formatGateLine(gate.type, e[0], e[1], e[2], e[3], gate.heading) + L"\r\n";
}
} // namespace chartpanel
