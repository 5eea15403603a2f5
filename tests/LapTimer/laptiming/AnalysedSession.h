#pragma once
// Whole analysed sessions in a workspace for the model tests and benchmark: a row in the
// session list, the samples as points in sess_<id>.db, and the real lap engine manager run over
// them into sana_<id>.db (or, for a comparison session, into sana_<id>_<other>.db on the first
// session's gates). The caller points the workspace option at a temp folder first.

#include "LapGearMgr.h"
#include "LocalTrack.h"
#include "SessDb.h"
#include "SessListDb.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace synth
{
// The session's samples carry the track offset (as the host adds it); the stored points do not.
inline std::vector<WayPoint_S> wayPointsOf(const std::vector<GpsLogPoint_S>& samples, double diffLat = 0.0,
                                           double diffLon = 0.0)
{
    std::vector<WayPoint_S> out(samples.size());
    double km = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const GpsLogPoint_S& s = samples[i];
        WayPoint_S& p = out[i];
        p = WayPoint_S{};
        p.id = static_cast<int32_t>(s.index);
        p.rcr[0] = 'T';
        const int64_t ms = static_cast<int64_t>(std::llround(s.time * 1000.0));
        p.time = static_cast<int32_t>(ms / 1000);
        p.ms = static_cast<int32_t>(ms % 1000);
        p.lat = s.lat - diffLat;
        p.lon = s.lon - diffLon;
        p.heading = s.heading;
        p.speed = s.speed;
        p.Gx = s.gx;
        p.Gz = s.gz;
        km += s.dist;
        p.distance = km;
    }
    return out;
}

// A session list row with its points; returns the new id.
inline int addSession(SessList_S row, const std::vector<GpsLogPoint_S>& samples)
{
    CSessListDb* list = CSessListDb::getInstance();
    const int id = list->insertSession(row);
    if (id <= 0)
    {
        throw std::runtime_error("session row not stored");
    }
    CSessDb points(id, CString());
    const std::vector<WayPoint_S> wp = wayPointsOf(samples, row.diffLat, row.diffLon);
    if (!points.insertWayPoints(wp.data(), static_cast<int>(wp.size())) || !points.setFrequency(row.nHz))
    {
        throw std::runtime_error("points not stored");
    }
    return id;
}

struct RunResult
{
    int laps = 0;
    int bestLap = 0;
};

// Circuit analysis of `samples` on `gates` into sana_<sessId>.db, or into the comparison file
// sana_<sessId>_<variant>.db.
inline RunResult analyseCircuit(int sessId, int variant, const std::vector<Beacon_S>& gates,
                                const std::vector<GpsLogPoint_S>& samples)
{
    CLapGearMgr mgr(sessId, 0, variant);
    LocalTrack_S track;
    track.sName = L"Synthetic";
    track.type = L"CT";
    mgr.setupCircuit(&track, gates.data(), static_cast<int>(gates.size()), 5);
    for (const GpsLogPoint_S& p : samples)
    {
        mgr.feed(&p);
    }
    if (!mgr.finish())
    {
        throw std::runtime_error("analysis not stored");
    }
    RunResult r;
    double best = 0.0;
    r.laps = mgr.getLapCount();
    r.bestLap = mgr.getBestLap(&best);
    return r;
}

inline RunResult analyseDrag(int sessId, int variant, const std::vector<DragCondition_S>& conditions,
                             const std::vector<GpsLogPoint_S>& samples)
{
    CLapGearMgr mgr(sessId, CLapGearMgr::kRaceTypeDrag, variant);
    mgr.setupDrag(conditions.data(), static_cast<int>(conditions.size()), 4);
    for (const GpsLogPoint_S& p : samples)
    {
        mgr.feed(&p);
    }
    if (!mgr.finish())
    {
        throw std::runtime_error("analysis not stored");
    }
    RunResult r;
    double best = 0.0;
    r.laps = mgr.getLapCount();
    r.bestLap = mgr.getBestLap(&best);
    return r;
}

// Writes the analysis figures the models read back into the session's row.
inline void setLapSummary(int sessId, const RunResult& r, int comp1 = 0, int comp2 = 0)
{
    CSessListDb* list = CSessListDb::getInstance();
    SessList_S row;
    list->querySessionById(sessId, &row);
    row.laps = r.laps;
    row.bestLapNo = r.bestLap;
    row.comp1 = comp1;
    row.comp2 = comp2;
    if (!list->updateSession(&row))
    {
        throw std::runtime_error("session row not updated");
    }
}

// Makes sessId current with its comparison summaries, as the session list does.
inline SessList_S* selectWithComparisons(int sessId, const RunResult* c1, int id1, const RunResult* c2,
                                         int id2)
{
    CSessListDb* list = CSessListDb::getInstance();
    SessList_S* cur = list->setCurSession(sessId);
    const RunResult* runs[2] = {c1, c2};
    const int ids[2] = {id1, id2};
    for (int k = 0; k < 2; ++k)
    {
        if (runs[k] != nullptr)
        {
            CompareSessInfo_S info;
            info.sessId = ids[k];
            info.laps = runs[k]->laps;
            info.bestLapNo = runs[k]->bestLap;
            list->setCompareInfo(cur, &info);
        }
    }
    return cur;
}
} // namespace synth
