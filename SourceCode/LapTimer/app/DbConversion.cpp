/*
 * Moves the recorded tracks of the older project model into sessions, one slice of tracks per run
 * of the program. Pass 0 first stores the reference beacons and inserts the session rows; every
 * pass then takes its slice of the list from olderTracks(), finds each track's session by its
 * track file name, fills that session's point store and has it analysed. Slices go by position, so
 * passes fit together only while the track order stays the same between starts. Failed writes do
 * not end a pass at once: they gather in writeFailed(), and runPass() decides at the end whether
 * the step advances. Step and state on the shared controller carry the outcome to the GUI thread's
 * timer.
 */
#include "DbConversion.h"

#include "Beacon.h"
#include "DbConversionController.h"
#include "DebugLog.h"
#include "GeoCalc.h"
#include "GuiServices.h"
#include "LangString.h"
#include "FrameHost.h"
#include "RefBeaconDb.h"
#include "ReanalysisRecord.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessList.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportUser.h"
#include "StorePath.h"
#include "StoreWriteFault.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"
#include "hxlWayPoint.h"
#include "utList.h"
#include "zqGeoMath.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// 100-ns units between 1601 and 1970.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
// One second in 100-ns units: 116444736010000000 less kFileTimeOf1970, divided by this, gives Unix
// second 1.
constexpr int64_t kFileTimePerSecond = 10000000LL;

bool beginsWith(const CString& text, const wchar_t* prefix)
{
    // With a start position of 0, rfind() can match only at the very beginning, so the rest of the
    // text is not searched.
    return text.str().rfind(prefix, 0) == 0;
}

// The name of an imperial distance drag by its length in miles.
CString mileDragName(float miles)
{
    struct Named_S
    {
        float miles;
        const wchar_t* name;
    };
    // All of these lengths are powers of two, which a float holds exactly; that is why the lookup
    // below can compare with ==.
    static const Named_S kNames[] = {
        {0.03125f, L"1/32 mile"},       {0.0625f, L"1/16 mile (330 ft)"}, {0.125f, L"1/8 mile (660 ft)"},
        {0.25f, L"1/4 mile (1320 ft)"}, {0.5f, L"1/2 mile (2640 ft)"},    {1.0f, L"1 mile (5280 ft)"},
    };
    for (const Named_S& n : kNames)
        if (miles == n.miles)
            return n.name;
    // A length outside the table gets two decimals: 0.3 becomes "0.30 mile".
    CString text;
    text.Format(L"%.2f mile", static_cast<double>(miles));
    return text;
}
} // namespace

CDbConversion::CDbConversion(frameWorkerParts_V& frame) : m_frame(frame), m_control(frame.dbConversion()) {}

CString CDbConversion::deviceModelText(int deviceModel)
{
    // The same range 0 to 3 that sessionRowOfTrack() accepts as a device model; any other value
    // gives an empty text here and -1 there.
    switch (deviceModel)
    {
    case 0:
        return L"WN-K2700MZ";
    case 1:
        return L"VX-K3100";
    case 2:
        return L"VX-K3100P2";
    case 3:
        return L"HB-7500RR";
    default:
        return CString();
    }
}

CString CDbConversion::dragConditionName(int kind, float start, float end, bool imperial)
{
    // Kind 0 is a distance, kind 1 a speed range. Kind 2 and unknown kinds return the empty name,
    // which makes sessionRowOfTrack() skip its track map lookup.
    CString name;
    if (kind == 2)
        return name;
    if (kind == 1)
    {
        // The casts cut off decimals rather than round: 0 to 60 gives "0-60 mph", and an end of
        // 96.6 would show as 96.
        if (imperial)
            name.Format(L"%d-%d mph", static_cast<int>(start), static_cast<int>(end));
        else
            name.Format(L"%d-%d km/h", static_cast<int>(start), static_cast<int>(end));
        return name;
    }
    if (kind != 0)
        return name;
    // A distance is named by its end alone; the start is not used. 0.25 imperial gives "1/4 mile
    // (1320 ft)", 400 metric gives "400 m".
    if (imperial)
        return mileDragName(end);
    name.Format(L"%d m", static_cast<int>(end));
    return name;
}

std::vector<CDbConversion::Entry_S> CDbConversion::olderTracks()
{
    std::vector<Entry_S> entries;
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    utList_C users;
    mgr->queryUsers(L"", users);
    // getNext() moves the position on while it returns the element, so neither loop has a step of
    // its own. The entries hold the track pointers themselves, not copies of the tracks.
    for (utListNode_S* pos = users.headPosition(); pos;)
    {
        auto* user = static_cast<CSportUser*>(users.getNext(pos));
        utList_C tracks;
        user->queryTracks(nullptr, tracks, false);
        const CString name = user->getName();
        for (utListNode_S* t = tracks.headPosition(); t;)
            entries.push_back(Entry_S{name, static_cast<CSportTrack*>(tracks.getNext(t))});
    }
    return entries;
}

bool CDbConversion::sessionRowOfTrack(CSportTrack& track, const CString& userName, CSportProjMgr& projMgr,
                                      CTrackMapDb* maps, SessList_S& row)
{
    // Tested before the row is touched, so this refusal leaves it as it was. The later refusal,
    // for an unknown drag type, leaves it partly filled: use the row only after a true result.
    const CString trackFile = track.getTrackFile();
    if (!beginsWith(trackFile, L"TrackFile_"))
        return false;
    row = SessList_S{};
    row.gid = 0;
    row.uid = 0;
    const int model = track.getDeviceModel();
    row.devModel = model >= 0 && model <= 3 ? model : -1;
    row.mark = track.isMarked() ? 1 : 0;
    row.markName = track.isMarked() ? track.getMarkedTrackName() : CString();
    row.userName = L"--";
    // Tracks without a user name and those of "Guest" share the "--" placeholder.
    row.driver = userName.IsEmpty() || userName == L"Guest" ? CString(L"--") : userName;
    row.raceType = track.getRacingType();
    row.dragType = -1;
    // The user's distance unit is only the starting value; a drag run replaces it below with the
    // unit of its drag type.
    row.unit = CRegistrySetting::g_GetDistanceUnit();

    if (row.raceType == CSportTrack::RACE_DRAG)
    {
        int kind = 0;
        double start = 0;
        double end = 0;
        // Both branches must end with the same coding, 0 for distance and 1 for speed, because
        // findDragType() is asked with it whatever the model.
        if (model == 2)
        {
            track.getDragType(kind, start, end);
            // This model stored the two kinds the other way round.
            if (kind == 0)
                kind = 1;
            else if (kind == 1)
                kind = 0;
        }
        else
        {
            bool isDistance = false;
            track.getDragIsDistance(isDistance, start, end);
            kind = isDistance ? 0 : 1;
        }
        const CSportProjMgr::DragType* type = projMgr.findDragType(kind, start, end, nullptr);
        if (!type)
            return false;
        // Kind 2 is stored as -1, the same value as a row that is no drag run, and
        // dragConditionName() gives it no name.
        row.dragType = type->kind == 2 ? -1 : type->kind;
        row.unit = type->unit;
        row.sName = dragConditionName(type->kind, type->first, type->second, type->unit == 1);
    }
    else
    {
        // The manual beacon counts only when its name starts with "*"; otherwise the name comes
        // from the used beacon.
        const CString& manual = track.getUsedManualBcn();
        row.sName = beginsWith(manual, L"*") ? manual : track.getUsedBcn();
    }

    // The map id is set only on a match by name. Without a map store, a name or a match it keeps
    // the value of the fresh row.
    TrackMap_S map;
    if (maps && !row.sName.IsEmpty() && maps->queryTrackMapByName(row.sName, &map, true))
        row.mapId = map.mapId;

    int bias = 0;
    bool daylight = false;
    CString zoneName;
    track.getTimeZone(bias, daylight, zoneName);
    // The bias is the minutes to add to local time to reach UTC, while the row keeps the offset
    // from UTC, hence the sign change: a bias of -480 is stored as 480.
    row.timezone = -bias;
    const TimeRange_S local = track.getStartEndTime(true);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    local.getStartParts(0, false, &year, &month, &day, &hour, &minute, &second);
    row.startDateTime.Format(L"%d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    // Local start to Unix seconds, then the bias as seconds. With a bias of -480 a start at 08:00
    // local loses 28800 seconds and becomes 00:00 UTC. The sum stays in 64 bits so that the range
    // check below sees the true value.
    const int64_t utc =
        (local.start - kFileTimeOf1970) / kFileTimePerSecond + static_cast<int64_t>(bias) * 60;
    // The column takes 32 bits: a time before 1970 or past INT32_MAX is stored as 0 instead of
    // wrapping round.
    row.startTime = utc > 0 && utc <= INT32_MAX ? static_cast<int32_t>(utc) : 0;

    // This name is the only link back from the session to its track: convertSessionList() uses it
    // to spot rows that already exist, and convertPoints() and convertTrackPoints() to find the
    // session id.
    row.folderName = trackFile;
    row.desc = track.getNote();
    // Negative weights are stored as 0.
    row.carWeight = track.getCarWeight() > 0 ? track.getCarWeight() : 0;
    row.racerWeight = track.getRacerWeight() > 0 ? track.getRacerWeight() : 0;
    row.nHz = 10;
    return true;
}

CDbConversion::TrackPoints_S CDbConversion::wayPointsOfTrack(CSportTrack& track)
{
    // A new calculator for each track, so nothing it may keep passes from one track to the next.
    CGeoCalc geo;
    return CExchangeImport::convertTrackPoints(track, geo, true);
}

void CDbConversion::writeContinueFile(int counter)
{
    const CString folder = workspaceSessionsFolder();
    if (folder.IsEmpty())
        return;
    // The file holds just the pass number in decimal, "2" for the third pass. If it cannot be
    // written the pass still runs, but it counts as failed and its step does not advance.
    const CString path = joinPath(folder, L"conversion_continue.txt");
    const std::string text = std::to_string(counter);
    int err = 0;
    if (!plat::replaceFile(plat::wideToUtf8(path.str()), text, &err))
    {
        writeDebugLog(L"[thread_db_convert] cannot write " + path + L"\n");
        writeFailed(err);
    }
}

void CDbConversion::writeFailed(int err)
{
    m_bWriteFailed = true;
    // Keeps the first cause that is not 0. Failures reported as 0, 28 and 5 in turn leave 28: the
    // first one marks the pass as failed without blocking a later, more telling cause.
    if (m_nWriteErrno == 0)
        m_nWriteErrno = err;
}

void CDbConversion::runPass()
{
    const int counter = m_control.step();
    // A pass that does not end (the program is killed) is done again at the next start.
    writeContinueFile(counter);
    writeDebugLog(L"Db conversion .... [begin]\n");
    // The rows must be in before convertPoints() runs, since it passes over tracks that have no
    // session. Later passes build on the rows made here.
    if (counter == 0)
    {
        convertReferenceBeacons();
        convertSessionList();
    }
    // Runs even if a write above has failed, so that the tracks whose rows did go in are still
    // handled; the failure is judged once, below.
    const bool left = convertPoints();
    // A pass that could not write all it converted is not done: the next start does it again
    // (harmless, see above), whereas counting it done would leave its tracks unconverted for good.
    if (m_bWriteFailed)
    {
        writeDebugLog(L"[thread_db_convert] a write failed: the pass is done again at the next start\n");
        // Said once a start: on a disk that stays full every start would stop here again, and
        // the sessions still in the older program's files would never appear without a word why.
        CString text;
        text.Format(plat::runtimeFormat(langString(2903).GetString()),
                    writeFailureReason(folderWriteCause(workspaceSessionsFolder(), m_nWriteErrno)).GetString());
        guiServices().messageBox(text, kGuiMessageError);
        // The step goes back unchanged and state 3 follows, so timer 4 writes this same pass
        // number to the continue file and restarts the program.
        m_control.setStep(counter);
        m_control.setState(3);
        return;
    }
    // The counter first: timer 4 writes it as soon as the state leaves 2.
    m_control.setStep(counter + 1);
    // With 250 tracks, passes 0 and 1 end in state 3, and pass 2 handles the last 50 and ends in
    // state 4.
    m_control.setState(left ? 3 : 4);
}

void CDbConversion::convertReferenceBeacons()
{
    CRefBeaconDb* store = CRefBeaconDb::getInstance();
    for (CSportLapPoint* point : CSportProjMgr::getInstance()->getLapPoints())
    {
        // Empty entries and gates of other types are passed over.
        if (!point || point->getLapType() != CSportLapPoint::LAP_REFERENCE)
            continue;
        double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
        point->getGateEnds(lat1, lon1, lat2, lon2);
        Beacon_S beacon{};
        beacon.type = CSportLapPoint::LAP_REFERENCE;
        beacon.width = 30;
        // A beacon is a single point, so the gate is reduced to the middle between its two ends:
        // latitudes 46.0 and 46.2 give 46.1.
        beacon.lat = (lat1 + lat2) / 2;
        beacon.lon = (lon1 + lon2) / 2;
        // Looking first keeps a repeated pass from storing a gate twice. Only a failed insert
        // counts as a failure, and it has no cause to give, hence the 0.
        if (!store->existsBeaconAt(beacon.lat, beacon.lon) && !store->insertBeacon(&beacon))
            writeFailed(0);
    }
}

void CDbConversion::convertSessionList()
{
    writeDebugLog(L"[db_convert_session_list] +++++\n");
    const std::vector<Entry_S> tracks = olderTracks();
    m_control.setProgressTotal(static_cast<int>(tracks.size()));
    CString line;
    line.Format(L"[db_convert_session_list] Total session number = %d\n", static_cast<int>(tracks.size()));
    writeDebugLog(line);
    CSessListDb* sessions = m_frame.sessListDb();
    if (!sessions || !m_frame.trackMapDb())
        return;
    m_control.setProgressIndex(0);
    std::vector<SessList_S> rows;
    rows.reserve(tracks.size());
    for (const Entry_S& entry : tracks)
    {
        SessList_S row;
        if (!sessionRowOfTrack(*entry.track, entry.userName, *CSportProjMgr::getInstance(),
                               m_frame.trackMapDb(), row))
            continue;
        // A pass done again after a kill finds its rows already there.
        SessList_S stored;
        // Zero before the query, so that a query which fills nothing in reads as "no such
        // session".
        stored.id = 0;
        sessions->querySessionByFolderName(row.folderName, &stored);
        if (stored.id > 0)
            continue;
        rows.push_back(row);
        // Only tracks that get a new row are counted, so the index may end below the total, above
        // all when the pass is repeated.
        m_control.countProgress();
    }
    // The rows are collected first and inserted in one call. If it fails the pass goes on:
    // convertPoints() skips the tracks without a row, and the recorded failure makes the next
    // start try again.
    if (!rows.empty() && !sessions->insertSessions(rows.data(), static_cast<int>(rows.size())))
    {
        writeDebugLog(L"[db_convert_session_list] insert ... [fail]\n");
        writeFailed(sessions->lastWriteErrno());
    }
    writeDebugLog(L"[db_convert_session_list] -----\n");
}

bool CDbConversion::convertPoints()
{
    writeDebugLog(L"[db_convert_re_calculate] +++++\n");
    const int counter = m_control.step();
    CSessListDb* sessions = m_frame.sessListDb();
    if (sessions)
    {
        // Progress runs over the whole conversion, not this pass: pass 2 starts at 200 out of all
        // sessions.
        m_control.setProgressIndex(counter * kTracksPerPass);
        m_control.setProgressTotal(sessions->countAllSessions());
    }
    const std::vector<Entry_S> tracks = olderTracks();
    const size_t first = static_cast<size_t>(counter) * kTracksPerPass;
    // Capped at the list's size: with 250 tracks, pass 2 covers 200 to 249. If the list is shorter
    // than `first`, both loops are simply not entered.
    const size_t end = std::min(tracks.size(), first + kTracksPerPass);
    // The pass's sessions under the change record before the first point goes in: a stop leaves
    // those not yet analysed for the next start, whichever pass it then runs.
    std::unique_ptr<CReanalysisRecord> record;
    if (sessions)
    {
        std::vector<int> ids;
        for (size_t i = first; i < end; ++i)
        {
            SessList_S row;
            row.id = 0;
            sessions->querySessionByFolderName(tracks[i].track->getTrackFile(), &row);
            // Tracks that were given no session row have nothing to record.
            if (row.id > 0)
                ids.push_back(row.id);
        }
        record = std::make_unique<CReanalysisRecord>(*sessions);
        // A failure here does not stop the loop below; it only keeps the pass from counting as
        // done.
        if (!record->begin(ids))
        {
            writeDebugLog(L"[db_convert_re_calculate] the sessions could not be recorded: the pass is done "
                          L"again\n");
            writeFailed(sessions->lastWriteErrno());
        }
    }
    // The sessions left for their damaged files are said once for the pass.
    CRefusalsSaidOnce refusals(m_frame.reCalculation());
    // Counts every track visited, with or without a session, so that a pass always covers the same
    // positions as its slice.
    int handled = 0;
    for (size_t i = first; i < tracks.size(); ++i)
    {
        // Reached only if a track follows the full slice. Exactly 100 tracks end the loop by
        // themselves and return false, so no empty pass is run; with 101, the last one is seen
        // here and left for pass 1.
        if (handled == kTracksPerPass)
            return true;
        ++handled;
        if (sessions)
            m_control.countProgress();
        convertTrackPoints(*tracks[i].track, record.get());
        if (m_trackHandled)
            m_trackHandled(handled);
    }
    writeDebugLog(L"[db_convert_re_calculate] -----\n");
    return false;
}

void CDbConversion::convertTrackPoints(CSportTrack& track, CReanalysisRecord* record)
{
    CSessListDb* sessions = m_frame.sessListDb();
    if (!sessions)
        return;
    const CString trackFile = track.getTrackFile();
    SessList_S row;
    row.id = 0;
    sessions->querySessionByFolderName(trackFile, &row);
    // Tracks refused by sessionRowOfTrack() end here, as do those whose row could not be inserted.
    if (row.id <= 0)
        return;
    writeDebugLog(L"[db_convert_re_calculate] " + trackFile + L"\n");

    const TrackPoints_S points = wayPointsOfTrack(track);
    const int count = static_cast<int>(points.points.size());
    // A point store an earlier pass made that SQLite now calls damaged is not written into: its
    // analysis below refuses the session and says the file, and the session stays recorded.
    CString damage;
    if (!CSessionFileDamage::storeReadable(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), row.id), &damage))
    {
        m_frame.reCalculation().reanalyse(row.id);
        return;
    }
    bool pointsWritten = true;
    {
        // The inner block ends the store object's life before the session is analysed below.
        CSessDb store(row.id, deviceModelText(track.getDeviceModel()));
        // Replaced, not added: a pass done again must not double the points.
        if (!store.replaceAllWayPoints(points.points.data(), count))
        {
            writeDebugLog(L"[db_convert_re_calculate] points ... [fail]\n");
            writeFailed(storeWriteErrno(store.lastWriteError(), 0));
            pointsWritten = false;
        }
        // A track without points leaves the boundary alone, although its points were still
        // replaced by none.
        if (count > 0 && !store.setBoundary(points.maxLat, points.minLat, points.maxLon, points.minLon))
            writeFailed(storeWriteErrno(store.lastWriteError(), 0));
    }
    // A bound of 0 is taken as not set, so the centre is stored only when all four have a value.
    // It is the middle of the box: 46.0 and 46.4 give 46.2.
    if (points.maxLat != 0 && points.minLat != 0 && points.maxLon != 0 && points.minLon != 0)
    {
        row.centerLat = (points.maxLat + points.minLat) / 2;
        row.centerLon = (points.maxLon + points.minLon) / 2;
        // The row was filled by the query above, so its other fields go back as they were read.
        if (!sessions->updateSession(&row))
            writeFailed(sessions->lastWriteErrno());
    }
    // For a datalog session the race type is written first. When that succeeds the condition is
    // false, so control still reaches the analysis in the last branch.
    bool analysed = true;
    // Points that did not go in are not analysed: the session would be said damaged when it is
    // only not converted yet. It stays recorded, and the pass's failure is said with its cause.
    if (!pointsWritten)
        analysed = false;
    else if (row.raceType == RACE_DATALOG && !sessions->changeRaceType(RACE_DATALOG, row.id))
        writeFailed(sessions->lastWriteErrno());
    else
        analysed = m_frame.reCalculation().reanalyse(row.id);
    // Refused or not written: recorded still, for the next start's try.
    if (record && analysed)
        record->done(row.id);
    CString line;
    line.Format(L"[db_convert_re_calculate] (%d) nWpNum = %d\n\n", m_control.progressIndex(), count);
    writeDebugLog(line);
}
