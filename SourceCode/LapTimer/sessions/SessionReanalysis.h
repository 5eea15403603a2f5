#pragma once
// Analysing a stored session again from its points: the point store repaired where the logger
// left gaps (missing headings, a millisecond counter that ran backwards), a fresh analysis file
// written by the lap engines against the session's track or drag conditions, and the lap
// summary of its row rewritten. Also the comparison analyses of the current session, the upload
// copy of an analysis and the split collection the charts use.
//
// Runs on whichever thread calls it. The comparison summaries belong to the GUI thread: a
// re-analysis of the current session on another thread hands their rebuild to the GUI thread
// (guiServices().callOnGui).

#include "Beacon.h"
#include "GuiServices.h"
#include "LapRecords.h"
#include "SessList.h"
#include "SessionFileDamage.h"
#include "WayPoint.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class CLapGearMgr;
class CTrackAssignment;
class CTrackBeaconFiles;

// What re-analyses a session by its id: a batch hands it each id, the frame's catalogue update
// the sessions of the tracks it changed.
class sessionReanalysis_V
{
public:
    virtual ~sessionReanalysis_V() = default;
    virtual void reCalculateSession(int sessId, bool batch) = 0;
    // The same for a session an import has just stored; false when a write of its analysis
    // failed (the import then keeps no half session).
    virtual bool analyseImportedSession(int sessId)
    {
        reCalculateSession(sessId, false);
        return true;
    }
    // The batch's re-analysis of one session: 0 when it was analysed again or there is nothing
    // to analyse; else the errno of the write that failed (the session keeps its old analysis),
    // or kBatchRefused when a damaged file of it was refused (that is said on its own).
    static constexpr int kBatchRefused = -1;
    virtual int reanalyseInBatch(int sessId)
    {
        reCalculateSession(sessId, true);
        return 0;
    }
    // A single re-analysis that tells whether the new analysis took the old one's place (a
    // failure is said to the user and leaves the old one); a record of it stays until it did.
    virtual bool reanalyse(int sessId)
    {
        reCalculateSession(sessId, false);
        return true;
    }
    // Whether the last analysis of the session was refused for a damaged file (the session is
    // left as it was): a command over several sessions goes on with the others then.
    virtual bool wasRefused(int /*sessId*/) { return false; }
    // Between these two the damaged files the analyses refuse (on any thread) are kept instead of
    // said one box each; the outermost end gives them as one text, empty when there were none.
    virtual void beginGathering() {}
    virtual CString endGathering() { return CString(); }
};

// A command over several sessions says the damaged ones in one box at its end, not one box for
// each: the refusals of the analyses run while this lives are gathered (see beginGathering).
class CRefusalsSaidOnce
{
public:
    explicit CRefusalsSaidOnce(sessionReanalysis_V& analyser) : m_analyser(analyser) { m_analyser.beginGathering(); }
    ~CRefusalsSaidOnce();
    CRefusalsSaidOnce(const CRefusalsSaidOnce&) = delete;
    CRefusalsSaidOnce& operator=(const CRefusalsSaidOnce&) = delete;
    // What was gathered, for a caller that says it with its own words; nothing is said at the end.
    CString take();

private:
    sessionReanalysis_V& m_analyser;
    bool m_bTaken = false;
};

// The gates every session of a batch is analysed against, copied once per batch; empty while
// no batch runs.
class CBatchBeaconSet
{
public:
    using Beacons = std::shared_ptr<const std::vector<Beacon_S>>;
    Beacons get() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_beacons;
    }
    void set(Beacons beacons)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_beacons = std::move(beacons);
    }

private:
    mutable std::mutex m_lock;
    Beacons m_beacons;
};

class CSessionReanalysis : public sessionReanalysis_V
{
public:
    CSessionReanalysis(CTrackAssignment& assignment, CTrackBeaconFiles& files);

    CBatchBeaconSet& batchBeacons() { return m_batchBeacons; }
    // The check every analysis passes first; the session list's own looks share its memory.
    CSessionFileDamage& fileDamage() { return m_damage; }

    // A session whose point store, analysis store or gate file is damaged (or whose point store
    // is missing or empty) is refused: each such file is said (sessionFileDamageText) and
    // nothing is written to the session. batch: from a batch worker, which analyses against the batch's gates and leaves a session
    // whose track no longer exists as it was.
    void reCalculateSession(int sessId, bool batch) override;
    bool analyseImportedSession(int sessId) override;
    bool reanalyse(int sessId) override;
    int reanalyseInBatch(int sessId) override;
    bool wasRefused(int sessId) override;
    void beginGathering() override;
    CString endGathering() override;
    // Gives every point the bearing to the next one when about one in ten has no heading.
    void repairHeadings(int sessId);
    // Shifts every point from the first backward step in time on by the step it should have
    // made; only that first step is mended. True when anything changed.
    static bool repairMilliseconds(std::vector<WayPoint_S>* points);
    // The comparison session timed on session's gates or conditions into sana_<id>_<comp>.db,
    // its summary kept in the comparison slot. GUI thread.
    void analyseCompareSession(bool circuit, const SessList_S* session, const SessList_S* compSession);
    // Both comparison summaries anew when session is the current one. GUI thread.
    void rebuildCompareInfos(const SessList_S* session);
    // Writes upload_sana_<id>.db and puts its lap figures into the record.
    bool prepareUploadAnalysis(SessList_S* session);
    // The splits of the first lap the beacons give over these points. GUI thread, one call at a
    // time (the engine reports into the program-wide split list).
    void collectSplits(const Beacon_S* beacons, int beaconCount, int sessId, const WayPoint_S* points,
                       int pointCount, std::vector<SplitRecord_S>* out);

    // Feeds the points to the engines in order, each shifted by the session's track offset.
    static void feedPoints(CLapGearMgr& mgr, const WayPoint_S* points, int count, double diffLat,
                           double diffLon);

private:
    // reCalculateSession; false when the session was refused or a write of the analysis failed.
    // The new analysis replaces the old file whole, and the row's summary follows it; a failure
    // leaves both as they were and, outside an import or a batch, is said with its cause.
    // `imported`: the import that stored the session makes its analysis store. `failure`, when
    // given, receives what reanalyseInBatch returns.
    bool analyse(int sessId, bool batch, bool imported = false, int* failure = nullptr);
    // Says each of the session's damaged files; true when there was one.
    bool refuseDamaged(const SessList_S& session, bool pointsOnly);

    CTrackAssignment& m_assignment;
    CTrackBeaconFiles& m_files;
    CBatchBeaconSet m_batchBeacons;
    CSessionFileDamage m_damage;
    std::mutex m_refusalLock; // guards the three below
    std::set<int> m_refusedIds;  // sessions whose last analysis was refused
    int m_nGathering = 0;
    std::vector<std::pair<int, CSessionFileDamage::Damaged_S>> m_gathered;
    // Work handed to the GUI thread may run after this object is gone (it goes with the frame,
    // on the GUI thread): such work is dropped.
    CGuiAlive m_alive;
};
