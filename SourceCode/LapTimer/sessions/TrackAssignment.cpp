#include "TrackAssignment.h"

#include "BeaconLines.h"
#include "DebugLog.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "TrackBoundaryDb.h"
#include "TrackMapDb.h"

#include "Platform/Utf.h"

#include <ctime>
#include <cwchar>
#include <filesystem>
#include <fstream>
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

// A rally file's kind line: its first number, alone as the import writes it or followed by a
// count as other writers add; a line with a decimal point is a gate line.
bool parseRallyKind(const CString& line, int* kind)
{
    int value = 0;
    if (line.Find(L'.') >= 0 || std::swscanf(line.GetString(), L"%d", &value) != 1)
        return false;
    *kind = value;
    return true;
}
} // namespace

CTrackAssignment::CTrackAssignment(CTrackBeaconFiles& files, CCurrentBeaconSet& current)
    : m_files(files), m_current(current)
{}

void CTrackAssignment::reloadViews(bool refresh)
{
    if (refresh && m_pViews)
        m_pViews->reloadSessionViews();
}

void CTrackAssignment::parseBeaconLines(BeaconSet_S* set)
{
    // A line a file got wrong is dropped; the track's other gates still time.
    set->lines = validGateLines(set->lines);
    set->count = static_cast<int>(set->lines.size());
    set->beacons = beaconsFromLines(set->lines);
}

BeaconSet_S CTrackAssignment::assignTrackToSession(const SessList_S* session, LocalTrack_S* track,
                                                   bool refresh)
{
    if (!session || !track)
        return m_current.get();
    std::lock_guard<std::mutex> operation(m_current.operationLock());
    BeaconSet_S set;
    if (session->raceType == RACE_DRAG || session->raceType == RACE_DATALOG)
    {
        m_current.set(set);
        return set;
    }
    if (session->raceType == RACE_RALLY)
        loadRallyBeacons(session, refresh, &set);
    else
        loadTrackBeacons(session, refresh, &set);

    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    LocalTrack_S named;
    if (session->mapId > 0 && tracks.queryTrackByMapId(session->mapId, track))
    {
        // The gates came with the source search.
    }
    else if (tracks.queryTrackByName(session->sName, &named) && tracks.isBcnsFileCurrent(named.id))
    {
        // The analysis names the track it was made against, as a batch's does.
        *track = named;
        set.lines.clear();
        readTextLines(m_files.bcnsPathOf(named.id), &set.lines);
        parseBeaconLines(&set);
    }
    else
    {
        CString txt;
        CString officialName;
        TrackMap_S official;
        if (findMyBeaconEntry(session->sName, &txt, &officialName) && !officialName.IsEmpty() &&
            !CTrackMapDb::getInstance().queryTrackMapByName(officialName, &official, true))
            official = TrackMap_S();
        SessList_S renamed = *session;
        makeUserTrackFromBeacons(&renamed, &official, &set);
        parseBeaconLines(&set);
        // The analysis names the track its gates were just written to, as it names one found.
        LocalTrack_S made;
        if (tracks.queryTrackByName(renamed.sName, &made) && tracks.isBcnsFileCurrent(made.id))
            *track = made;
    }
    m_current.set(set);
    return set;
}

bool CTrackAssignment::findMyBeaconEntry(const CString& name, CString* txtPath, CString* officialName) const
{
    for (const CString& txt : listFolderFiles(m_files.myBeaconFolder(), L".txt"))
    {
        std::vector<CString> lines;
        if (!readTextLines(txt, &lines) || lines.size() < 2 || lines[0] != L"name" || lines[1] != name)
            continue;
        *txtPath = txt;
        if (lines.size() >= 3)
            *officialName =
                lines[2] == L"trackMapName" ? (lines.size() >= 4 ? lines[3] : CString()) : lines[2];
        else
            officialName->Empty();
        return true;
    }
    return false;
}

void CTrackAssignment::loadTrackBeacons(const SessList_S* session, bool refresh, BeaconSet_S* set)
{
    if (!session || !set)
        return;
    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    if (session->mapId > 0)
    {
        LocalTrack_S track;
        if (!tracks.queryTrackByMapId(session->mapId, &track))
            return;
        CString path;
        m_files.prepareTrackBcnsFile(&track, &path);
        if (m_bOldAppVersion)
            m_files.readTrackBeaconFile(session, &track, path);
        set->lines.clear();
        readTextLines(path, &set->lines);
        parseBeaconLines(set);
        reloadViews(refresh);
        return;
    }

    CString source;
    if (session->sName.IsEmpty() && m_nDbConvertState == 2)
    {
        const CString folder = m_files.myBeaconFolder();
        source = folder + L"/MyBeacon.bcn";
        std::error_code ec;
        const std::string file = plat::wideToUtf8(source.str());
        if (!std::filesystem::exists(file, ec))
        {
            std::filesystem::create_directories(plat::wideToUtf8(folder.str()), ec);
            std::ofstream{file, std::ios::binary};
        }
    }
    else if (!session->sName.IsEmpty() && session->sName[0] == L'*')
    {
        LocalTrack_S track;
        const bool found = tracks.queryTrackByName(session->sName, &track);
        if (found && tracks.isBcnsFileCurrent(track.id))
        {
            reloadViews(refresh);
            return;
        }
        CString txt;
        CString officialName;
        if (!findMyBeaconEntry(session->sName, &txt, &officialName))
            return;
        // The track in the older form takes its MyBeacon gates in place (makeUserTrackFromBeacons);
        // without them it is kept, since nothing could replace it.
        source = txt.Left(txt.GetLength() - 4) + L".bcn";
    }
    else
    {
        return;
    }
    if (source.Find(L"bcn", 1) > 0)
        readTextBcnSource(session, source, refresh, set);
}

void CTrackAssignment::readTextBcnSource(const SessList_S* session, const CString& path, bool refresh,
                                         BeaconSet_S* set)
{
    std::vector<CString> lines;
    if (!readTextLines(path, &lines))
        return;
    set->clear();
    const bool userTrack = !session->sName.IsEmpty() && session->sName[0] == L'*';
    const size_t n = lines.size();
    auto readPolyline = [&](size_t* at, int count, int lapId) {
        std::vector<BoundaryPoint_S> points;
        for (int k = 0; k < count && *at < n; ++k, ++*at)
        {
            GateLine_S p;
            CString values = L"0, " + lines[*at];
            parseGateLine(values, &p);
            points.push_back({p.lat1, p.lon1});
        }
        if (!points.empty())
            CTrackBoundaryDb::getInstance()->insertBoundaryPoints(session->sName, lapId, points.data(),
                                                                  static_cast<int>(points.size()));
    };
    for (size_t i = 0; i < n;)
    {
        int type = 0;
        int count = 0;
        if (!parseBcnHeader(lines[i++], &type, &count))
            continue;
        if (type == 5)
        {
            if (!userTrack)
                break;
            CTrackBoundaryDb::getInstance()->deleteBoundaryOfTrack(session->sName);
            readPolyline(&i, count, 1);
            int second = 0;
            if (i < n && parseBcnHeader(lines[i++], &type, &second))
                readPolyline(&i, second, 2);
        }
        else if (type == 6)
        {
            ++i;
        }
        else if (i < n)
        {
            CString line;
            line.Format(L"%d, %s", type, lines[i++]);
            set->lines.push_back(line);
        }
    }
    reloadViews(refresh);
}

void CTrackAssignment::loadRallyBeacons(const SessList_S* session, bool refresh, BeaconSet_S* set)
{
    if (!session || !set || session->raceType != RACE_RALLY)
        return;
    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    LocalTrack_S track;
    if (!(tracks.queryTrackByName(session->sName, &track) && tracks.isBcnsFileCurrent(track.id)))
    {
        set->clear();
        std::vector<CString> lines;
        CString path;
        path.Format(L"%s/RallyBeacon/%s.bcn", m_files.getDataFolder(), session->sName);
        if (isPlainFileName(session->sName) && readTextLines(path, &lines))
        {
            for (size_t i = 0; i < lines.size();)
            {
                int type = 0;
                if (!parseRallyKind(lines[i++], &type) || type == 5 || type == 6 || i >= lines.size())
                    continue;
                CString line;
                line.Format(L"%d, %s", type, lines[i++]);
                set->lines.push_back(line);
            }
        }
    }
    if (refresh && m_pViews)
        m_pViews->reloadBeaconViews();
}

void CTrackAssignment::makeUserTrackFromBeacons(SessList_S* session, const TrackMap_S* officialTrack,
                                                BeaconSet_S* set)
{
    if (!session || !set || session->id <= 0 || set->lines.empty())
        return;
    const std::vector<WayPoint_S> points = CTrackBeaconFiles::readSessionPoints(session->id);
    if (points.empty())
        return;
    const int n = static_cast<int>(points.size());
    CrossedGates_S crossed = crossGates(set->lines, points.data(), n);
    orderBeaconLines(&crossed.lines, points.data(), n);
    set->lines = crossed.lines;
    set->count = static_cast<int>(set->lines.size());

    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    LocalTrack_S track;
    const int found = m_files.findTrackByBcnsContent(&set->lines, session->sName);
    if (found > 0)
    {
        tracks.queryTrackById(found, &track);
    }
    else
    {
        const bool official = officialTrack && officialTrack->mapId > 0;
        track.mapId = official ? officialTrack->mapId : 0;
        track.trackType = TRACK_USER;
        track.status = 1;
        track.type = crossed.closed ? L"CT" : L"OT";
        track.timezone = 0;
        track.lat1 = crossed.centreLat;
        track.lon1 = crossed.centreLon;
        track.trackHeading = 0;
        track.updateDate = static_cast<int32_t>(std::time(nullptr));
        track.maxBoundaryLat = official ? officialTrack->maxLat : crossed.bounds.maxLat;
        track.minBoundaryLat = official ? officialTrack->minLat : crossed.bounds.minLat;
        track.maxBoundaryLon = official ? officialTrack->maxLon : crossed.bounds.maxLon;
        track.minBoundaryLon = official ? officialTrack->minLon : crossed.bounds.minLon;
        // The row and its gate file go in together or not at all: a row naming a missing or cut
        // gate file would time nothing, and its name, once taken, could not be made again.
        const bool nextName = session->sName.IsEmpty() && m_nDbConvertState == 2;
        if (!nextName)
            track.fName = session->sName;
        const std::vector<CString>& lines = set->lines;
        // A track of that name in the older form (or without its gate file) takes the gates as
        // one recorded change, keeping its id and all that names it: never removed first and
        // made again under another id, which a stop in between would leave half done.
        LocalTrack_S older;
        if (!nextName && tracks.queryTrackByName(track.fName, &older) && older.id > 0)
        {
            track.id = older.id;
            track.mapId = older.mapId;
            track.trackType = older.trackType;
            if (tracks.replaceTrackGates(track, gateFileBytes(lines)) != CLocalTrackDb::GateWrite_E::written)
                return;
        }
        else
        {
            const int id = tracks.addTrackWithGates(
                &track, nextName ? CLocalTrackDb::NewName_E::nextUserTrack : CLocalTrackDb::NewName_E::given,
                gateFileBytes(lines));
            if (id < 1)
                return;
        }
    }
    session->sName = track.fName;
    if (!CSessListDb::getInstance()->updateSession(session))
        logRowNotWritten(L"CTrackAssignment::makeUserTrackFromBeacons", session->id);
}
