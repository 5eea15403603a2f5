/*
 * Turns gates from several sources into text lines, derives a track's type, centre and box from
 * them, and hands lines and row together to the track store. The catalogue file is the exception:
 * it is converted straight to the gate file and leaves the row alone. Saving starts from the
 * shared beacon set, whose operation lock is held from reading the set until the store has
 * answered. A gate given as centre, heading and width is first searched for among the existing
 * gate files, and a new track is added only when none matches. Methods that need a driven path
 * load the session's points first and change nothing when there are none.
 */
#include "TrackBeaconFiles.h"

#include "BeaconFiles.h"
#include "BeaconLines.h"
#include "DebugLog.h"
#include "GeoCalc.h"
#include "LocalTrackDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "TrackMapDb.h"
#include "zqFileSys.h"

#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace
{
// The session's set-up could not reach its row. The import finishes the row next in the same
// list, so a list that refuses writes stops the session there; one lost alone leaves the row as
// the device gave it, and the log says which.
void logRowNotWritten(const wchar_t* where, int sessId)
{
    CString line;
    line.Format(L"[%s] row of session %d not written\n", where, sessId);
    writeDebugLog(line);
}

bool exists(const CString& path)
{
    // With an error_code the check reports a failure as false instead of throwing, so a path whose
    // state cannot be read counts as missing.
    std::error_code ec;
    return std::filesystem::exists(plat::wideToUtf8(path.str()), ec);
}
} // namespace

CTrackBeaconFiles::CTrackBeaconFiles(const CString& dataFolder, CLocalTrackDb& tracks, CTrackMapDb& maps,
                                     CSessListDb* sessions)
    : m_strDataFolder(dataFolder), m_pTracks(&tracks), m_pMaps(&maps), m_pSessions(sessions)
{}

CString CTrackBeaconFiles::bcnsFolder() const
{
    return m_strDataFolder + L"/maps/bcns";
}

CString CTrackBeaconFiles::bcnsPathOf(int trackId) const
{
    CString path;
    path.Format(L"%s/%d.bcns", bcnsFolder(), trackId);
    return path;
}

CString CTrackBeaconFiles::myBeaconFolder() const
{
    return m_strDataFolder + L"/TrackMap/MyBeacon";
}

bool CTrackBeaconFiles::ensureBcnsFolder() const
{
    const CString folder = bcnsFolder();
    std::error_code ec;
    if (std::filesystem::is_directory(plat::wideToUtf8(folder.str()), ec))
        return true;
    // Missing parent folders are made too. The result is taken from ec, because create_directories
    // also returns false when there was simply nothing left to create.
    std::filesystem::create_directories(plat::wideToUtf8(folder.str()), ec);
    return !ec;
}

std::vector<WayPoint_S> CTrackBeaconFiles::readSessionPoints(int sessId)
{
    std::vector<WayPoint_S> points;
    if (sessId < 1)
        return points;
    CSessDb db(sessId);
    const int n = db.countWayPoints();
    if (n < 1)
        return points;
    points.resize(static_cast<size_t>(n));
    // The count and the read are two separate queries, so the vector is cut to what the second one
    // delivered. With 500 counted and 480 read it ends with 480 points; a negative result becomes
    // 0 and gives an empty vector.
    points.resize(static_cast<size_t>(std::max(0, db.queryAllWayPoints(points.data(), n))));
    return points;
}

void CTrackBeaconFiles::prepareTrackBcnsFile(const LocalTrack_S* track, CString* bcnsPath)
{
    if (!track || !bcnsPath)
        return;
    ensureBcnsFolder();
    *bcnsPath = bcnsPathOf(track->id);
    // An existing gate file is kept, since it may hold gates saved later than the catalogue's. The
    // name becomes part of a path below, so one that is not a plain file name ends the search
    // here.
    if (exists(*bcnsPath) || !isPlainFileName(track->sName))
        return;
    CString bcnx;
    bcnx.Format(L"%s/maps/bcnx/%s_%d.bcnx", m_strDataFolder, track->sName, track->mapId);
    if (exists(bcnx))
        convertBcnToBcns(bcnx, *bcnsPath);
}

void CTrackBeaconFiles::readTrackBeaconFile(const SessList_S* session, LocalTrack_S* track,
                                            const CString& bcnsPath)
{
    if (!session || !track || !isPlainFileName(session->sName))
        return;
    CString source;
    source.Format(L"%s/TrackMap/%s/%s.bcn", m_strDataFolder, session->sName, session->sName);
    std::vector<CString> fileLines;
    if (!readTextLines(source, &fileLines))
        return;
    std::vector<CString> gates;
    // Each pair of lines becomes one gate line: "2" followed by "50.1, 8.2, 50.2, 8.3" gives
    // "2,50.1, 8.2, 50.2, 8.3". Testing i + 1 drops an unpaired last line and also holds for an
    // empty file, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < fileLines.size(); i += 2)
    {
        CString line;
        line.Format(L"%d,%s", static_cast<int>(std::wcstol(fileLines[i].GetString(), nullptr, 10)),
                    fileLines[i + 1]);
        gates.push_back(line);
    }
    const std::vector<WayPoint_S> points = readSessionPoints(session->id);
    if (points.empty())
        return;
    const int n = static_cast<int>(points.size());
    // The gates are matched against the driven path before they are ordered by it. Type and centre
    // come from this result and not from the file, which is why a session without points has to
    // stop above.
    CrossedGates_S crossed = crossGates(gates, points.data(), n);
    orderBeaconLines(&crossed.lines, points.data(), n);
    // Only the track's own gate file is rebuilt, and with its row under one change.
    if (track->id < 1 || bcnsPath != bcnsPathOf(track->id))
        return;
    // The changes go into a copy, so the caller's track takes the new type and centre only once
    // the store has written them.
    LocalTrack_S rebuilt = *track;
    rebuilt.type = crossed.closed ? L"CT" : L"OT";
    rebuilt.lat1 = crossed.centreLat;
    rebuilt.lon1 = crossed.centreLon;
    if (m_pTracks->replaceTrackGates(rebuilt, gateFileBytes(crossed.lines)) == CLocalTrackDb::GateWrite_E::written)
        *track = rebuilt;
}

void CTrackBeaconFiles::saveTrackBeacons(const SessList_S* session, bool reorder,
                                         CCurrentBeaconSet* beaconSet)
{
    if (!session || !beaconSet)
        return;
    // The lock is taken here and not in writeTrackBeacons, because saveTrackGateLines calls that
    // method with the lock already held and a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> operation(beaconSet->operationLock());
    writeTrackBeacons(session, reorder, beaconSet);
}

bool CTrackBeaconFiles::saveTrackGateLines(const SessList_S* session, bool reorder, CCurrentBeaconSet* beaconSet,
                                           std::vector<CString>* lines, CLocalTrackDb::GateWrite_E* outcome)
{
    // Set before the argument checks, so that an early return also leaves the caller a defined
    // outcome.
    if (outcome)
        *outcome = CLocalTrackDb::GateWrite_E::unchanged;
    if (!session || !beaconSet || !lines)
        return false;
    std::lock_guard<std::mutex> operation(beaconSet->operationLock());
    const BeaconSet_S before = beaconSet->get();
    BeaconSet_S set;
    set.lines = *lines;
    set.count = static_cast<int>(set.lines.size());
    set.beacons = beaconsFromLines(set.lines);
    // writeTrackBeacons takes its gates from the set and not from a parameter, so the edited list
    // has to be in place before the call. The copy in `before` is what a failed write restores.
    beaconSet->set(set);
    int err = 0;
    const bool written = writeTrackBeacons(session, reorder, beaconSet, &err, outcome);
    // The list is read back because ordering may have changed its sequence during the write; a
    // failed write leaves the caller's list as it was passed in.
    if (written)
        *lines = beaconSet->get().lines;
    else
        beaconSet->set(before); // the set stays what the file holds
    // For the caller's message: why the old file stays (0: there was no gate file to write).
    errno = written ? 0 : err;
    return written;
}

bool CTrackBeaconFiles::writeTrackBeacons(const SessList_S* session, bool reorder, CCurrentBeaconSet* beaconSet,
                                          int* writeError, CLocalTrackDb::GateWrite_E* outcome)
{
    if (outcome)
        *outcome = CLocalTrackDb::GateWrite_E::unchanged;
    ensureBcnsFolder();
    LocalTrack_S track;
    // A positive mapId identifies a catalogue track. A session without one knows its track by name
    // alone.
    const bool found = session->mapId > 0 ? m_pTracks->queryTrackByMapId(session->mapId, &track)
                                          : m_pTracks->queryTrackByName(session->sName, &track);
    if (!found || track.id < 1)
        return false;
    const CString path = bcnsPathOf(track.id);
    // Saving replaces a gate file and does not start one: a track without a file is reported as
    // not written.
    if (!exists(path))
        return false;
    BeaconSet_S set = beaconSet->get();
    if (reorder)
    {
        const std::vector<WayPoint_S> points = readSessionPoints(session->id);
        if (points.empty())
            return false;
        orderBeaconLines(&set.lines, points.data(), static_cast<int>(points.size()));
        set.count = static_cast<int>(set.lines.size());
        // Count and beacons are derived from the lines, so all three are renewed together after
        // ordering. The set is updated before the file is written, and saveTrackGateLines relies
        // on its own earlier copy to undo that.
        set.beacons = beaconsFromLines(set.lines);
        beaconSet->set(set);
    }
    // This has to follow the ordering, since the first line decides the track's type and centre.
    takeGateGeometry(set.lines, &track);
    const CLocalTrackDb::GateWrite_E done = m_pTracks->replaceTrackGates(track, gateFileBytes(set.lines), writeError);
    if (outcome)
        *outcome = done;
    return done == CLocalTrackDb::GateWrite_E::written;
}

void CTrackBeaconFiles::takeGateGeometry(const std::vector<CString>& lines, LocalTrack_S* track)
{
    // A catalogue track keeps the box it has; a user track's box is recomputed from both end
    // points of all its gates.
    const bool userTrack = track->mapId <= 0;
    GateBounds_S bounds;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        GateLine_S gate;
        parseGateLine(lines[i], &gate);
        if (i == 0)
        {
            // The first gate decides: type 0 makes "CT", type 1 makes "OT", and another type
            // leaves the text empty. The centre is the midpoint of its ends, so latitudes 50.0 and
            // 50.5 give 50.25.
            track->type = gate.type == 0 ? L"CT" : gate.type == 1 ? L"OT" : L"";
            track->lat1 = (gate.lat1 + gate.lat2) / 2;
            track->lon1 = (gate.lon1 + gate.lon2) / 2;
        }
        if (userTrack)
        {
            bounds.take(gate.lat1, gate.lon1);
            bounds.take(gate.lat2, gate.lon2);
        }
    }
    if (userTrack)
    {
        track->maxBoundaryLat = bounds.maxLat;
        track->minBoundaryLat = bounds.minLat;
        track->maxBoundaryLon = bounds.maxLon;
        track->minBoundaryLon = bounds.minLon;
    }
}

CString CTrackBeaconFiles::simpleLapGateLine(float lat, float lon, float heading, int width)
{
    // The gate comes from a device's session header or a downloaded analysis: one off the globe
    // makes no track.
    if (!isGatePosition(lat, lon) || !std::isfinite(heading) || !isGateWidth(width))
        return CString();
    double ends[4];
    gateEndPointsSphere(lat, lon, heading, width, ends);
    const CString line = formatGateLine(0, ends[0], ends[1], ends[2], ends[3], heading);
    GateLine_S gate;
    // The finished line is parsed back, and one that yields fewer than five values is dropped. A
    // line returned from here can therefore be read again by the same parser.
    return parseGateLine(line, &gate) < 5 ? CString() : line;
}

int CTrackBeaconFiles::addSimpleLapTrack(float lat, float lon, float heading, int width, CString* name)
{
    const CString line = simpleLapGateLine(lat, lon, heading, width);
    if (line.IsEmpty())
        return 0;
    double ends[4];
    // The ends are computed again because the helper returns text only. Passing the same arguments
    // keeps the box below in agreement with the gate line.
    gateEndPointsSphere(lat, lon, heading, width, ends);
    LocalTrack_S track;
    track.mapId = 0;
    track.trackType = TRACK_USER;
    track.status = 1;
    track.type = L"CT";
    track.timezone = 0;
    track.lat1 = lat;
    track.lon1 = lon;
    track.trackHeading = 0;
    track.updateDate = static_cast<int32_t>(std::time(nullptr));
    // Which end lies further north or east depends on the heading, so the box is sorted and not
    // taken from the order of the ends.
    track.maxBoundaryLat = std::max(ends[0], ends[2]);
    track.minBoundaryLat = std::min(ends[0], ends[2]);
    track.maxBoundaryLon = std::max(ends[1], ends[3]);
    track.minBoundaryLon = std::min(ends[1], ends[3]);
    // The name and the row under one hold of the store, so two sessions never get one name; the
    // row with its gate file or neither. The single-gate file has always ended its one line with
    // LF alone.
    const int id = m_pTracks->addTrackWithGates(
        &track, CLocalTrackDb::NewName_E::nextSimpleLap, gateFileBytes({line}, L"\n"));
    if (id < 1)
        return 0;
    if (name)
        *name = track.fName;
    return id;
}

void CTrackBeaconFiles::makeGateBcnsFromCentre(int sessId, float lat, float lon, float heading, int width)
{
    CSessListDb* sessions = m_pSessions;
    if (!sessions || sessId < 1)
        return;
    const CString line = simpleLapGateLine(lat, lon, heading, width);
    if (line.IsEmpty())
        return;

    SessList_S session;
    sessions->querySessionById(sessId, &session);
    // The id is compared before a track is looked up or added, so a session that could not be read
    // does not leave a new track behind.
    if (session.id != sessId)
        return;
    // Runs timed on the same gate are one circuit: a track with exactly this gate is taken.
    LocalTrack_S track;
    const std::vector<CString> gateLines{line};
    const int found = findTrackByBcnsContent(&gateLines, CString());
    // The match has to be loaded and bear a name, since the name is what the session will store.
    // Otherwise a new track is added below.
    if (found > 0 && m_pTracks->queryTrackById(found, &track) && !track.fName.IsEmpty())
    {
        session.sName = track.fName;
        if (!sessions->updateSession(&session))
            logRowNotWritten(L"CTrackBeaconFiles::makeGateBcnsFromCentre", sessId);
        return;
    }
    CString name;
    if (addSimpleLapTrack(lat, lon, heading, width, &name) < 1)
        return;
    session.sName = name;
    if (!sessions->updateSession(&session))
        logRowNotWritten(L"CTrackBeaconFiles::makeGateBcnsFromCentre", sessId);
}

CTrackBeaconFiles::MyBeaconImport_S CTrackBeaconFiles::importMyBeaconTracks()
{
    MyBeaconImport_S done;
    CLocalTrackDb& tracks = *m_pTracks;
    // Each .txt file ends in exactly one of the three counters, and an unusable one does not stop
    // the rest.
    for (const CString& txt : listFolderFiles(myBeaconFolder(), L".txt"))
    {
        std::vector<CString> desc;
        // The description starts with the line "name" and the name itself; a "trackMapName" line
        // with the official map's name may follow.
        if (!readTextLines(txt, &desc) || desc.size() < 2 || desc[0] != L"name")
        {
            ++done.unusable;
            continue;
        }
        const CString name = desc[1];
        // No track can be found by an empty name, so each start would add one more.
        if (CString(name).Trim().IsEmpty())
        {
            writeDebugLog(L"[CTrackBeaconFiles::importMyBeaconTracks] no name in " + txt + L": skipped\n");
            ++done.unusable;
            continue;
        }
        if (tracks.existsUserTrackName(name))
        {
            ++done.existing;
            continue;
        }
        const CString officialName = desc.size() >= 4 && desc[2] == L"trackMapName" ? desc[3] : CString();

        std::vector<CString> bcn;
        // The gates lie beside the description under the same base name: cutting four characters
        // turns "Oak.txt" into "Oak.bcn".
        if (!readTextLines(txt.Left(txt.GetLength() - 4) + L".bcn", &bcn))
        {
            ++done.unusable;
            continue;
        }
        std::vector<CString> gates;
        CString type;
        double centreLat = 0;
        double centreLon = 0;
        GateBounds_S bounds;
        for (size_t i = 0; i < bcn.size(); ++i)
        {
            int gateType = 0;
            int count = 0;
            // A line that is no valid header is skipped alone, so the scan finds its place again
            // at the next header. The i + 1 test guards the ++i below, which consumes the value
            // line.
            if (!parseBcnHeader(bcn[i], &gateType, &count) || gateType < 0 || gateType > 3 ||
                i + 1 >= bcn.size())
                continue;
            GateLine_S gate;
            gate.type = gateType;
            CString values;
            values.Format(L"%d, %s", gateType, bcn[++i]);
            // Five values are the type put in front and four coordinates, as in "0, 50.1, 8.2,
            // 50.2, 8.3". A gate with fewer is left out and the others are still imported.
            if (parseGateLine(values, &gate) < 5)
                continue;
            gates.push_back(formatGateLine5(gateType, gate.lat1, gate.lon1, gate.lat2, gate.lon2));
            // Types 0 and 1 give the track its type and centre; gates of type 2 or 3 add to the
            // list and the box alone.
            if (gateType == 0 || gateType == 1)
            {
                type = gateType == 0 ? L"CT" : L"OT";
                centreLat = (gate.lat1 + gate.lat2) / 2;
                centreLon = (gate.lon1 + gate.lon2) / 2;
            }
            bounds.take(gate.lat1, gate.lon1);
            bounds.take(gate.lat2, gate.lon2);
        }
        if (gates.empty())
        {
            ++done.unusable;
            continue;
        }

        LocalTrack_S track;
        TrackMap_S official;
        // With a known official map the track takes its id and box. Without one, mapId 0 marks it
        // as a user track outside the catalogue, and the box spans the imported gates.
        if (!officialName.IsEmpty() &&
            m_pMaps->queryTrackMapByName(officialName, &official, true))
        {
            track.mapId = official.mapId;
            track.maxBoundaryLat = official.maxLat;
            track.minBoundaryLat = official.minLat;
            track.maxBoundaryLon = official.maxLon;
            track.minBoundaryLon = official.minLon;
        }
        else
        {
            track.mapId = 0;
            track.maxBoundaryLat = bounds.maxLat;
            track.minBoundaryLat = bounds.minLat;
            track.maxBoundaryLon = bounds.maxLon;
            track.minBoundaryLon = bounds.minLon;
        }
        track.fName = name;
        track.trackType = TRACK_USER;
        track.status = 1;
        track.type = type;
        track.lat1 = centreLat;
        track.lon1 = centreLon;
        track.updateDate = static_cast<int32_t>(std::time(nullptr));
        // The track with its gate file or neither: one without gates would time nothing and, its
        // name taken, never be imported again.
        const int id =
            tracks.addTrackWithGates(&track, CLocalTrackDb::NewName_E::given, gateFileBytes(gates));
        if (id < 1)
        {
            ++done.unusable;
            continue;
        }
        ++done.added;
    }
    return done;
}

int CTrackBeaconFiles::findTrackByBcnsContent(const std::vector<CString>* lines, const CString& name)
{
    // A null list gives 0, the same answer as no match.
    return lines ? findTrackByBcnsLines(*lines, name, bcnsFolder()) : 0;
}
