#pragma once
// Synthetic drag sessions for the drag engine tests and benchmarks: a long straight driven from
// standstill under constant acceleration and braking, so the exact instant of every speed and
// distance is known in closed form. Also a sink that stands in for the analysis database: it keeps
// the rows the engines report and applies their deletes.

#include "DragLapGear.h"
#include "SyntheticSession.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace synth
{
inline const Track& dragStrip()
{
    static const Track track(300.0, 20000.0, 60.0);
    return track;
}

inline DragCondition_S condition(int type, int unit, double v1, double v2, double v3 = 0.0,
                                 const char* name = "run")
{
    DragCondition_S c{};
    c.type = type;
    c.unit = unit;
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.v1 = v1;
    c.v2 = v2;
    c.v3 = v3;
    return c;
}

// Rows as the database would hold them after the engines' inserts and deletes.
struct DragSink
{
    std::map<int, std::vector<LapRecord_S>> laps; // by table (condition index)
    std::map<int, std::vector<SplitRecord_S>> splits;
    std::vector<SplitRecord_S> sectors;
    std::vector<SplitRecord_S> tree;
    int deletes = 0;

    CLapGearMgr* owner() { return reinterpret_cast<CLapGearMgr*>(this); }
    static DragSink& of(CLapGearMgr* owner) { return *reinterpret_cast<DragSink*>(owner); }

    static void eraseRun(std::vector<SplitRecord_S>& rows, int run)
    {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [run](const SplitRecord_S& r) { return r.lap_id == run; }),
                   rows.end());
    }
    void putLap(int table, const LapRecord_S& rec)
    {
        std::vector<LapRecord_S>& rows = laps[table];
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [&](const LapRecord_S& r) { return r.id == rec.id; }),
            rows.end());
        rows.push_back(rec);
    }
    std::vector<SplitRecord_S> splitsOf(int table, int run) const
    {
        std::vector<SplitRecord_S> out;
        auto it = splits.find(table);
        if (it != splits.end())
        {
            std::copy_if(it->second.begin(), it->second.end(), std::back_inserter(out),
                         [run](const SplitRecord_S& r) { return r.lap_id == run; });
        }
        return out;
    }
    const std::vector<LapRecord_S>& lapsOf(int table) { return laps[table]; }

    static void onLap(LapRecord_S r, CLapGearMgr* o) { of(o).putLap(0, r); }
    static void onSector(SplitRecord_S r, CLapGearMgr* o) { of(o).sectors.push_back(r); }
    static void onSplit(SplitRecord_S r, CLapGearMgr* o) { of(o).splits[0].push_back(r); }
    static void onBeacon(Beacon_S, CLapGearMgr*) {}
    static void onDeleteSectors(int run, CLapGearMgr* o)
    {
        ++of(o).deletes;
        eraseRun(of(o).sectors, run);
    }
    static void onDeleteSplits(int run, CLapGearMgr* o)
    {
        ++of(o).deletes;
        eraseRun(of(o).splits[0], run);
    }
    static void onLapN(int i, LapRecord_S r, CLapGearMgr* o) { of(o).putLap(i, r); }
    static void onDeleteLapN(int i, int run, CLapGearMgr* o)
    {
        ++of(o).deletes;
        std::vector<LapRecord_S>& rows = of(o).laps[i];
        rows.erase(
            std::remove_if(rows.begin(), rows.end(), [run](const LapRecord_S& r) { return r.id == run; }),
            rows.end());
    }
    static void onSplitN(int i, SplitRecord_S r, CLapGearMgr* o) { of(o).splits[i].push_back(r); }
    static void onDeleteSplitsN(int i, int run, CLapGearMgr* o)
    {
        ++of(o).deletes;
        eraseRun(of(o).splits[i], run);
    }
    static void onTree(SplitRecord_S r, CLapGearMgr* o) { of(o).tree.push_back(r); }
    static void onDeleteTree(int run, CLapGearMgr* o)
    {
        ++of(o).deletes;
        eraseRun(of(o).tree, run);
    }

    // Wires an engine the way the manager does: the master gets the base callbacks, a follower
    // its condition callbacks; a quarter mile its tree callbacks.
    void wire(DragLapGear& gear, int index, DragLapGear* master)
    {
        if (index == 0)
        {
            gear.setCallbacks(onLap, onSector, onSplit, onBeacon, onDeleteSectors, onDeleteSplits);
        }
        else
        {
            gear.setMaster(master);
            gear.setConditionCallbacks(index, onLapN, onDeleteLapN, onSplitN, onDeleteSplitsN);
        }
        if (gear.isQuarterMile())
        {
            gear.setChristmasTreeCallbacks(onTree, onDeleteTree);
        }
        gear.start();
    }
};
} // namespace synth
