/*
 * Lists the laps of the current session and its comparisons as rows of text with an ignore flag,
 * and writes the edited flags back. The slot number ties the two halves together: it picks the
 * analysis file when a row is built and again when it is applied, so rows belong with the session
 * record they were built from. Applying ends by querying each analysis file again for its best
 * figures, which go to the session list for slot 0 and into the caller's summaries for slots 1 and
 * 2.
 */
#include "IgnoredLaps.h"

#include "BestLapInfo.h"
#include "CompareSessInfo.h"
#include "GuiServices.h"
#include "LapRecords.h"
#include "LocaleScopeC.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"

#include <memory>

namespace
{
// "The change was not saved: the session list could not be written (%s). ..."
constexpr int kChangeNotSavedText = 2908;

constexpr double kFeetPerMetre = 3.2808399;

// The analysis file of slot 0 (the session's own) or of comparison n timed on its gates.
std::unique_ptr<CSessAnaDb> openSlot(const SessList_S& current, int slot)
{
    const int comp = slot == 1 ? current.comp1 : slot == 2 ? current.comp2 : 0;
    return std::make_unique<CSessAnaDb>(current.id, comp);
}

// A query that finds nothing leaves its fields at the defaults of BestLapInfo_S, and so does a
// fastest lap of zero duration. The record is reset between the queries so that nothing of the
// first lap carries over into the second.
BestLapInfo_S bestLapOf(CSessAnaDb& ana)
{
    BestLapInfo_S info;
    LapRecord_S lap{};
    if (ana.queryFastestLap(&lap, false) && lap.duration > 0)
    {
        info.bestLapNo = lap.id;
        info.bestLapTime = lap.duration;
    }
    lap = LapRecord_S{};
    if (ana.queryMaxSpeedLap(&lap, false))
    {
        info.maxSpdLapNo = lap.id;
        info.maxSpd = lap.MaxSpd;
    }
    return info;
}
} // namespace

CString ignoredLapLine(int slot, int lapNo, double durationSec, double distanceKm, bool metric)
{
    // Worked example: 1.5 km becomes 1500 m, or 4921.26 when feet are wanted, so lap 3 of 92.5 s
    // reads "Lap 03,92.500000,4921.26".
    double distance = distanceKm * 1000.0;
    if (!metric)
        distance *= kFeetPerMetre;
    if (distance < 0)
        distance = 0;
    LocaleScopeC c;
    CString line;
    if (slot == 0)
        line.Format(L"Lap %02d,%f,%.2f", lapNo, durationSec, distance);
    else
        line.Format(L"C%d - Lap %02d,%f,%.2f", slot, lapNo, durationSec, distance);
    return line;
}

std::vector<IgnoredLapRow_S> buildIgnoredLapRows(const SessList_S& current, const CompareSessInfo_S* info1,
                                                 const CompareSessInfo_S* info2, bool metric)
{
    std::vector<IgnoredLapRow_S> rows;
    const int counts[3] = {current.laps, info1 ? info1->laps : 0, info2 ? info2->laps : 0};
    const bool used[3] = {true, current.comp1 > 0 && info1, current.comp2 > 0 && info2};
    for (int slot = 0; slot < 3; ++slot)
    {
        if (!used[slot] || counts[slot] < 1)
            continue;
        // The lap count from the session row or the summary sizes the buffer; only the n records
        // the query reports become rows.
        auto ana = openSlot(current, slot);
        std::vector<LapRecord_S> laps(counts[slot]);
        const int n = ana->queryAllLaps(laps.data(), counts[slot]);
        for (int i = 0; i < n; ++i)
        {
            IgnoredLapRow_S row;
            row.slot = slot;
            row.lapId = laps[i].id;
            row.text = ignoredLapLine(slot, laps[i].id, laps[i].duration, laps[i].distance, metric);
            row.failed = laps[i].bFailed == 1;
            rows.push_back(row);
        }
    }
    return rows;
}

void applyIgnoredLaps(CSessListDb& store, const SessList_S& current, CompareSessInfo_S* info1,
                      CompareSessInfo_S* info2, const std::vector<IgnoredLapRow_S>& rows)
{
    // The comparison files are opened by id alone, so their flags are written even when the
    // matching summary is null; only the copy into the summary is skipped then.
    std::unique_ptr<CSessAnaDb> files[3] = {openSlot(current, 0), nullptr, nullptr};
    if (current.comp1 > 0)
        files[1] = openSlot(current, 1);
    if (current.comp2 > 0)
        files[2] = openSlot(current, 2);
    for (auto& f : files)
    {
        if (f)
            f->clearLapFailed();
    }
    // With every flag cleared above, only the ignored rows need writing, and a lap without a row
    // ends up counted. The best laps are queried after this loop so that they reflect the new
    // flags.
    for (const IgnoredLapRow_S& row : rows)
    {
        if (row.failed && row.slot >= 0 && row.slot < 3 && files[row.slot])
            files[row.slot]->setLapFailed(row.lapId, true);
    }
    // The laps are ignored in the analysis already; a best lap the list did not take would show
    // one of them in the list, so the user is told.
    if (!store.updateBestLap(current.id, bestLapOf(*files[0])))
        guiServices().messageBox(sessionListWriteFailureText(kChangeNotSavedText, store.lastWriteErrno()),
                                 kGuiMessageError);
    CompareSessInfo_S* infos[3] = {nullptr, info1, info2};
    for (int slot = 1; slot < 3; ++slot)
    {
        if (!files[slot] || !infos[slot])
            continue;
        const BestLapInfo_S best = bestLapOf(*files[slot]);
        infos[slot]->bestLapNo = best.bestLapNo;
        infos[slot]->bestLapTime = best.bestLapTime;
        infos[slot]->maxSpdLapNo = best.maxSpdLapNo;
        infos[slot]->maxSpd = best.maxSpd;
    }
}
