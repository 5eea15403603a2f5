#pragma once
// The conversion of the older data model (the sport project's users with their recorded tracks)
// into sessions: one session row per recorded track, then, in passes of at most 100 tracks with
// a restart of the program between passes, each track's points into its session's point store
// and its analysis. The passes are counted across restarts in the sessions folder's
// conversion_continue.txt; every pass writes it before it starts, so a pass that never ended
// (the program was killed) is done again at the next start. Doing a pass again is harmless: a
// track that has a row already gets no second one, and a track's points replace its session's.
// The pass's sessions are under the change record (CReanalysisRecord) until each is analysed.

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

#include "ExchangeImport.h"
#include "WayPoint.h"

class CDbConversionController;
class CReanalysisRecord;
class CSportProjMgr;
class CSportTrack;
class CTrackMapDb;
class frameWorkerParts_V;
struct SessList_S;

class CDbConversion
{
public:
    static constexpr int kTracksPerPass = 100;

    explicit CDbConversion(frameWorkerParts_V& frame);

    // One pass (the conversion thread): the continue file with the pass counter; in the first
    // pass the reference beacons and the session rows; then points and analysis of the pass's
    // tracks; the counter raised, then state 3 (tracks left) or 4 (all done). A pass one of whose
    // writes failed leaves the counter and state 3: the next start does it again.
    void runPass();
    // The project manager's reference gates into the reference beacon store, each place once.
    void convertReferenceBeacons();
    // One session row per older track that has none yet, all in one transaction.
    void convertSessionList();
    // Points and analysis of the pass's tracks; true when tracks are left for a later pass.
    bool convertPoints();

    // Called after each track a pass handled, with the number handled so far in this pass.
    void setTrackHandledHook(std::function<void(int handled)> hook) { m_trackHandled = std::move(hook); }

    // The session row of an older track of the user named `userName`; false when the track gets
    // none (its file is not a "TrackFile_" one, or it is a drag run whose drag type the project
    // manager does not hold). `maps` may be null (no track id then).
    static bool sessionRowOfTrack(CSportTrack& track, const CString& userName, CSportProjMgr& projMgr,
                                  CTrackMapDb* maps, SessList_S& row);
    // The drag condition's name from the drag type's values as entered (metres or miles, km/h
    // or mph).
    static CString dragConditionName(int kind, float start, float end, bool imperial);
    // The point store's device model text of a device type; empty beyond type 3.
    static CString deviceModelText(int deviceModel);

    using TrackPoints_S = SportTrackPoints_S;
    // The track's points as session points, one row for every sample (see
    // CExchangeImport::convertTrackPoints); with their bounding box.
    static TrackPoints_S wayPointsOfTrack(CSportTrack& track);

private:
    struct Entry_S
    {
        CString userName;
        CSportTrack* track;
    };
    // Every user's tracks, users and tracks in the project manager's order.
    static std::vector<Entry_S> olderTracks();
    // `record`: the pass's change record, the track's session dropped from it once analysed.
    void convertTrackPoints(CSportTrack& track, CReanalysisRecord* record);
    void writeContinueFile(int counter);

    frameWorkerParts_V& m_frame;
    CDbConversionController& m_control;
    std::function<void(int)> m_trackHandled;
    // A write of this pass failed: the pass is not done.
    bool m_bWriteFailed = false;
    int m_nWriteErrno = 0; // the first failed write's cause, 0 when it gave none
    void writeFailed(int err);
};
