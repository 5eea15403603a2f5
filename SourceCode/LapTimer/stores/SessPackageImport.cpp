#include "SessPackageImport.h"

#include "DebugLog.h"
#include "GateLine.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "ReplaceTextFile.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"
#include "zqUnzip.h"

#include "Platform/FormatW.h"
#include "Platform/CodePage.h"
#include "Platform/ExclusiveFile.h"
#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <sys/time.h>

#include <cerrno>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <time.h>
#include <utility>

namespace
{
std::filesystem::path fsPath(const CString& path)
{
    return std::filesystem::path(plat::wideToUtf8(path.str()));
}

bool fileExists(const CString& path)
{
    std::error_code ec;
    return std::filesystem::exists(fsPath(path), ec);
}

// What one session of the package brings besides its row.
struct PackageSession_S
{
    SessList_S row;
    bool hasStart = false; // the summary gives a start, to take or to repair
    bool repairStartTime = false;
    bool repairRate = false;
    CString roadbookText;
    CString beaconName; // set with the race type
    struct tm localTime = {};
    int millisecond = 0;
    int newTrackId = 0; // a track this session's import made, which goes when the session does
};

// A track made for a session that is not stored would stay in the track list, named by no
// session. One that cannot go (or a gate file of it) is only logged: the session's failure is
// what the user is told.
void dropNewTrack(CLocalTrackDb& tracks, PackageSession_S& s)
{
    const int id = std::exchange(s.newTrackId, 0);
    if (id < 1 || tracks.deleteTrack(id))
        return;
    // False also for a track made without a gate file: only what is really left is logged.
    LocalTrack_S left;
    const bool rowLeft = tracks.queryTrackById(id, &left);
    if (!rowLeft && !fileExists(tracks.gateFilePath(id)))
        return;
    CString line;
    line.Format(L"importSessionPackage: %s of track %d, made for a session that was not stored, stays\r\n",
                rowLeft ? L"the row" : L"the gate file", id);
    writeDebugLog(line);
}

void takeTimeStamp(PackageSession_S& s)
{
    struct timeval now
    {
    };
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &s.localTime);
    s.millisecond = static_cast<int>(now.tv_usec / 1000);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Values a package cannot be trusted with are brought into their range here.
// `maps` (null: none) gives a catalogue track its name.
void readSummary(const std::vector<CString>& lines, int n, int raceType, PackageSession_S& s, CTrackMapDb* maps)
{
    SessList_S& row = s.row;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const CString& key = lines[i];
        const bool hasValue = i + 1 < lines.size();
        const CString value = hasValue ? lines[i + 1] : CString();
        if (key == L"devModel")
        {
            row.devModel = parsePackageInt(value);
            if (row.devModel < 0 || row.devModel > 6)
                row.devModel = 0;
        }
        else if (key == L"raceType")
        {
            row.raceType = raceType;
            s.beaconName = packageEntryName(L"bcn", n, raceType == RACE_RALLY ? L"bcn" : L"bcns");
        }
        else if (key == L"dragType")
        {
            row.dragType = parsePackageInt(value);
            if (row.dragType < -1 || row.dragType > 3)
                row.dragType = -1;
        }
        else if (key == L"mapId")
        {
            row.mapId = parsePackageInt(value);
            if (row.mapId < 0)
                row.mapId = 0;
            TrackMap_S map;
            if (row.mapId >= 1 && maps && maps->queryTrackMapById(row.mapId, &map, false))
            {
                row.sName = map.sName;
            }
            else
            {
                // The track's name counts only on the line right after the mapId value.
                ++i;
                if (i + 1 < lines.size() && lines[i + 1] == L"sName")
                {
                    if (i + 2 < lines.size())
                        row.sName = lines[i + 2];
                    i += 2;
                }
                else
                {
                    ++i;
                }
                continue;
            }
        }
        else if (key == L"unit")
        {
            row.unit = parsePackageInt(value);
            if (row.unit != 0 && row.unit != 1)
                row.unit = 0;
        }
        else if (key == L"timezone")
        {
            row.timezone = parsePackageInt(value);
            if (row.timezone < -720 || row.timezone > 840)
                row.timezone = 0;
        }
        else if (key == L"centerLat")
        {
            row.centerLat = parsePackageDouble(value);
            if (!(row.centerLat > -90 && row.centerLat < 90))
                row.centerLat = 0;
        }
        else if (key == L"centerLon")
        {
            row.centerLon = parsePackageDouble(value);
            if (!(row.centerLon > -180 && row.centerLon < 180))
                row.centerLon = 0;
        }
        else if (key == L"startTime")
        {
            row.startTime = parsePackageInt(value);
            s.hasStart = true;
            s.repairStartTime = row.startTime <= 0;
        }
        else if (key == L"carWeight" || key == L"racerWeight")
        {
            double weight = finiteOrZero(parsePackageDouble(value));
            if (weight < 0)
                weight = 0;
            (key == L"carWeight" ? row.carWeight : row.racerWeight) = weight;
        }
        else if (key == L"minValidLapTime")
        {
            row.minValidLapTime = parsePackageInt(value);
            if (row.minValidLapTime < 10)
                row.minValidLapTime = 0;
        }
        else if (key == L"nHz")
        {
            row.nHz = parsePackageInt(value);
            s.repairRate = row.nHz != 10 && row.nHz != 25;
        }
        else if (key == L"roadbook_name")
        {
            s.roadbookText = CString(L"roadbook_name\r\n") + value;
        }
        else
        {
            continue;
        }
        ++i; // the value line
    }
}

struct BeaconBox_S
{
    std::vector<CString> lines;
    CString type;
    double centerLat = 0;
    double centerLon = 0;
    double maxLat = -90;
    double minLat = 90;
    double maxLon = -180;
    double minLon = 180;
};

// The package's gate lines; a line that is no whole gate on the globe is left out, and
// `refused` tells whether any was. Blank lines are kept as they came.
void readBeacons(const CString& path, BeaconBox_S& box, bool& refused)
{
    refused = false;
    std::vector<CString> lines;
    if (!readTextLines(path, lines))
        return;
    bool first = true;
    for (const CString& line : lines)
    {
        GateLine_S gate;
        if (line.str().find_first_not_of(L" \t") == std::wstring::npos)
        {
            box.lines.push_back(line);
            continue;
        }
        if (parseGateLine(line, &gate) < 5)
        {
            refused = true;
            continue;
        }
        box.lines.push_back(line);
        box.maxLat = std::fmax(box.maxLat, std::fmax(gate.lat1, gate.lat2));
        box.minLat = std::fmin(box.minLat, std::fmin(gate.lat1, gate.lat2));
        box.maxLon = std::fmax(box.maxLon, std::fmax(gate.lon1, gate.lon2));
        box.minLon = std::fmin(box.minLon, std::fmin(gate.lon1, gate.lon2));
        if (first)
        {
            first = false;
            box.type = gate.type == 0 ? L"CT" : gate.type == 1 ? L"OT" : L"";
            box.centerLat = (gate.lat1 + gate.lat2) / 2;
            box.centerLon = (gate.lon1 + gate.lon2) / 2;
        }
    }
}

// False when the session's row could not take its track, or its new track could not be stored
// with its gate file (*err: the errno of the gate file's write, 0 for the track store).
bool attachCircuitTrack(const PackageStores_S& stores, const CString& folder, PackageSession_S& s, int* err)
{
    SessList_S& row = s.row;
    CLocalTrackDb& tracks = stores.tracks;
    BeaconBox_S box;
    const CString beaconPath = s.beaconName.IsEmpty() ? CString() : folder + L"/" + s.beaconName;
    bool refused = false;
    if (!beaconPath.IsEmpty())
        readBeacons(beaconPath, box, refused);

    const int matched = findTrackByBcnsLines(box.lines, CString(), tracks.bcnsFolder(), tracks);
    if (matched >= 1)
    {
        LocalTrack_S track;
        tracks.queryTrackById(matched, &track);
        row.sName = track.fName;
        return stores.sessions.updateSession(&row);
    }
    if (row.sName.IsEmpty())
        return true;

    LocalTrack_S track;
    track.mapId = row.mapId;
    track.trackType = TRACK_USER;
    track.status = 1;
    track.type = box.type;
    track.timezone = row.timezone;
    track.fName = row.sName;
    track.lat1 = finiteOrZero(box.centerLat);
    track.lon1 = finiteOrZero(box.centerLon);
    track.maxBoundaryLat = box.maxLat;
    track.minBoundaryLat = box.minLat;
    track.maxBoundaryLon = box.maxLon;
    track.minBoundaryLon = box.minLon;
    track.updateDate = static_cast<int32_t>(::time(nullptr));
    LocalTrack_S existing;
    const bool nameTaken = tracks.queryTrackByName(row.sName, &existing);
    // Only the lines that were taken reach the track's gate file.
    CString text;
    for (const CString& line : box.lines)
        text += line + L"\r\n";
    // The track with its gate file or neither, whatever stops the program: a track without
    // gates would time nothing, and its name, taken, would make the next import add another.
    std::optional<std::string> gates;
    if (!beaconPath.IsEmpty() && !refused)
    {
        gates = plat::readFileBytes(plat::wideToUtf8(beaconPath.str()));
        if (!gates)
        {
            if (err)
                *err = errno != 0 ? errno : EIO;
            return false;
        }
    }
    else if (!beaconPath.IsEmpty() && !box.lines.empty())
        gates = unicodeTextBytes(text);
    const int trackId = tracks.addTrackWithGates(
        &track, nameTaken ? CLocalTrackDb::NewName_E::nextUserTrack : CLocalTrackDb::NewName_E::given, gates,
        err);
    if (trackId < 1)
        return false;
    s.newTrackId = trackId;
    if (!nameTaken)
        return true;
    row.sName = track.fName;
    return stores.sessions.updateSession(&row);
}

// False when the session's row could not take its gate file's name, or the gate file could not
// be moved in (*err: the move's errno).
bool attachRallyFiles(CSessListDb& sessions, const CString& folder, int n, PackageSession_S& s, int* err)
{
    SessList_S& row = s.row;
    const CString rally = getRallyFolder();
    CString name;
    name.Format(L"import_%02d%02d%02d%03d", s.localTime.tm_hour, s.localTime.tm_min, s.localTime.tm_sec,
                s.millisecond);
    // The name has no date: one taken on another day keeps its files and this one gets a suffix.
    const CString base = name;
    for (int k = 2; fileExists(rally + L"/" + name + L".bcn") || fileExists(rally + L"/" + name + L".txt");
         ++k)
        name.Format(L"%s_%d", base.GetString(), k);

    // A gate file the package carries but that does not arrive would leave the session naming
    // gates it does not have.
    const CString beacon = s.beaconName.IsEmpty() ? CString() : folder + L"/" + s.beaconName;
    std::error_code ec;
    std::filesystem::create_directories(fsPath(rally), ec);
    if (!beacon.IsEmpty() && fileExists(beacon) && !moveFileNoReplace(beacon, rally + L"/" + name + L".bcn", err))
        return false;
    row.sName = name;
    if (!sessions.updateSession(&row))
        return false;
    if (!s.roadbookText.IsEmpty())
    {
        // In the user's code page, as the roadbook text has always been kept; made under the name
        // picked free above, on the disk before the session's mark goes.
        std::string bytes;
        codepage::fromWide(s.roadbookText.str(), static_cast<UINT>(-1), '#', bytes);
        if (!plat::writeNewFile(plat::wideToUtf8((rally + L"/" + name + L".txt").str()), bytes, err))
            return false;
    }
    const CString roadbook = folder + L"/" + packageEntryName(L"roadbook", n, L"txt");
    return !fileExists(roadbook) ||
           moveFileNoReplace(roadbook, getSessionsFolder() + L"/" + packageEntryName(L"roadbook", row.id, L"txt"), err);
}

bool repairCentre(CSessListDb& sessions, SessList_S& row)
{
    CSessDb points(row.id);
    double nw[2] = {0, 0};
    double se[2] = {0, 0};
    points.getBoundaryCorners(nw, se);
    row.centerLat = finiteOrZero((nw[0] + se[0]) / 2);
    row.centerLon = finiteOrZero((nw[1] + se[1]) / 2);
    return sessions.updateSession(&row);
}

bool repairStartTime(CSessListDb& sessions, SessList_S& row)
{
    CSessDb points(row.id);
    WayPoint_S first{};
    points.queryFirstWayPoint(&first);
    row.startTime = first.time;
    row.startDateTime = formatSessStartDateTime(row.startTime, row.timezone);
    return sessions.updateSession(&row);
}

bool repairRate(CSessListDb& sessions, SessList_S& row)
{
    row.nHz = 10;
    CSessDb points(row.id);
    WayPoint_S a{};
    WayPoint_S b{};
    points.queryWayPointById(1, &a);
    points.queryWayPointById(2, &b);
    if (a.time != b.time)
    {
        a = WayPoint_S{};
        points.queryWayPointById(3, &a);
    }
    const long d = std::labs(static_cast<long>(a.ms) - static_cast<long>(b.ms));
    if (d >= 38 && d <= 42)
    {
        row.nHz = 25;
        row.devModel = 4;
    }
    return sessions.updateSession(&row);
}

// The session's points (sess) or analysis (sana) file in the workspace.
CString sessionFile(const wchar_t* kind, int id)
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    return std::wstring_view(kind) == L"sana" ? sanaDbPath(workspace, id) : sessDbPath(workspace, id);
}

// A database the package carries but that fails the checks refuses its session.
bool packageDatabaseAcceptable(const CString& path)
{
    if (!fileExists(path))
        return true;
    if (isSafePackageDatabase(path))
        return true;
    writeDebugLog(CString(L"importSessionPackage: refused database ") + path + L"\r\n");
    return false;
}

enum StoreResult_E
{
    storeSkipped,
    storeFinished,
    storeFailed,
};

// A session as the user knows it from the chooser: its start, or, without one, its summary's
// name in the package.
CString sessionLabel(int n, const PackageSession_S* s)
{
    if (s && s->hasStart && s->row.startTime > 0)
        return formatSessStartDateTime(s->row.startTime, s->row.timezone);
    return packageEntryName(L"summary", n, L"txt");
}

// A chosen session that is not stored is named in the import's end message with why.
StoreResult_E leaveOut(PackageImportRun_S& run, int n, const PackageSession_S* s, int reasonId)
{
    const CString text = sessionLabel(n, s) + L" (" + langString(reasonId) + L")";
    writeDebugLog(L"importSessionPackage: left out " + text + L"\r\n");
    run.leftOut.push_back(text);
    return storeSkipped;
}

// A point file without a point would make a row that shows nothing ("00:00.000 (0/0)").
bool pointFileHoldsPoints(const CString& path)
{
    CSqliteDb db;
    if (!db.open(plat::wideToUtf8(path.str()), CSqliteDb::modeReadOnly, CSqliteDb::flagUntrusted))
        return false;
    CSqliteStmt count(db, "SELECT COUNT(*) FROM WayPoints;");
    return count.stepRow() && count.columnInt(0) > 0;
}

StoreResult_E importOne(const PackageStores_S& stores, const CString& folder, int n, const CString& racer, const CString& note, int raceType,
                        CImportedSessionWriter& writer, PackageImportRun_S& run, std::vector<CString>& newIds)
{
    std::vector<CString> lines;
    if (!readTextLines(folder + L"/" + packageEntryName(L"summary", n, L"txt"), lines))
        return leaveOut(run, n, nullptr, 2834);
    PackageSession_S s;
    takeTimeStamp(s);
    SessList_S& row = s.row;
    row.respCode = -1;
    row.userName = L"--";
    row.driver = racer;
    row.desc = note;
    row.dragType = -1;
    row.nHz = 10;
    // A summary without a startTime line leaves the start at 0, unrepaired, as the package's
    // format has it.
    readSummary(lines, n, raceType, s, &stores.maps);

    const CString points = folder + L"/" + packageEntryName(L"sess", n, L"db");
    const CString analysis = folder + L"/" + packageEntryName(L"sana", n, L"db");
    // A session without its points would be a row that shows nothing.
    if (!fileExists(points))
        return leaveOut(run, n, &s, 2836);
    if (!packageDatabaseAcceptable(points))
        return leaveOut(run, n, &s, 2835);
    if (!pointFileHoldsPoints(points))
        return leaveOut(run, n, &s, 2836);
    const bool moveAnalysis =
        row.raceType == RACE_DRAG && fileExists(analysis) && packageDatabaseAcceptable(analysis);

    const int id = writer.insertMarked(row);
    if (id < 1)
        return storeFailed;
    row.id = id;
    auto fail = [&](int err) {
        writer.failSession(id, row, 0, err);
        dropNewTrack(stores.tracks, s);
        return storeFailed;
    };

    int err = 0;
    if (!moveFileNoReplace(points, sessionFile(L"sess", id), &err))
        return fail(err);
    if (row.mapId == 0)
    {
        bool attached = true;
        err = 0;
        if (row.raceType >= RACE_ENDURANCE && row.raceType <= RACE_CIRCUIT_OTHER)
            attached = attachCircuitTrack(stores, folder, s, &err);
        else if (row.raceType == RACE_RALLY)
            attached = attachRallyFiles(stores.sessions, folder, n, s, &err);
        if (!attached)
            return fail(err);
    }
    if ((row.centerLat == 0 || row.centerLon == 0) && !repairCentre(stores.sessions, row))
        return fail(0);
    if (s.repairStartTime && !repairStartTime(stores.sessions, row))
        return fail(0);
    if (s.repairRate && !repairRate(stores.sessions, row))
        return fail(0);
    if (moveAnalysis && !moveFileNoReplace(analysis, sessionFile(L"sana", id), &err))
        return fail(err);

    const bool analysed = !run.analyse || run.analyse(id);
    if (!writer.finish(id, analysed))
    {
        dropNewTrack(stores.tracks, s);
        return storeFailed;
    }

    CString text;
    text.Format(L"%d", id);
    newIds.push_back(text);
    return storeFinished;
}

bool isOwnTempFolder(const CString& folder)
{
    if (folder.IsEmpty())
        return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(fsPath(folder), ec))
        return false;
    return !std::filesystem::equivalent(fsPath(folder), std::filesystem::path(plat::tempFolder()), ec) &&
           std::filesystem::is_empty(fsPath(folder), ec) && !ec;
}

enum Unpacked_E
{
    unpackedWhole,
    unpackNoArchive,
    unpackStopped,
};

// The session an entry belongs to, as 2400 names it: the start its summary gives (the summary is
// unpacked for it when it comes later in the archive), else the entry's own name.
CString sessionOfEntry(ZipHandle_S* zip, const CString& folder, const CString& entry)
{
    const int underscore = entry.Find(L'_');
    const int n = underscore >= 0 ? parsePackageInt(entry.Mid(underscore + 1)) : -1;
    if (n < 0)
        return entry;
    const CString summary = packageEntryName(L"summary", n, L"txt");
    int index = -1;
    if (summary != entry && !fileExists(folder + L"/" + summary) &&
        findZipItem(zip, summary, false, &index, nullptr) == ZR_OK)
        unzipItem(zip, index, summary);
    std::vector<CString> lines;
    PackageSession_S s;
    if (readTextLines(folder + L"/" + summary, lines))
        readSummary(lines, n, 0, s, nullptr);
    return s.hasStart && s.row.startTime > 0 ? sessionLabel(n, &s) : entry;
}

// Why `entry` could not be unpacked whole, as 2400 says it.
CString unpackStopText(DWORD rc, int err, const CString& session, const CString& entry)
{
    CString why;
    if (rc == ZR_WRITE || rc == ZR_NOFILE)
        why.Format(plat::runtimeFormat(langString(2832).GetString()), entry.GetString(),
                   tempWorkBaseFolder().GetString(), writeFailureReason(err).GetString());
    else
        why.Format(plat::runtimeFormat(langString(2831).GetString()), entry.GetString());
    CString text;
    text.Format(plat::runtimeFormat(langString(2400).GetString()), session.GetString(), why.GetString());
    return text;
}

// Extracts every acceptable entry of the archive into `folder`. The first entry that cannot be
// unpacked whole stops it (*stop says which session and why): a session with part of its files
// is no session.
Unpacked_E unpackPackage(const CString& packagePath, const CString& folder, CString* stop)
{
    ZipHandle_S* zip = openZip(packagePath, nullptr);
    if (!zip)
        return unpackNoArchive;
    setUnzipBaseDir(zip, folder + L"/");
    ZipEntry_S entry;
    getZipItem(zip, -1, &entry);
    const int count = entry.index;
    int refused = 0;
    CString firstRefused;
    int corruptAt = -1;
    Unpacked_E result = unpackedWhole;
    for (int index = 0; index < count; ++index)
    {
        const DWORD rc = getZipItem(zip, index, &entry);
        const CString name(entry.name);
        // Past a corrupt entry the central directory cannot be trusted: nothing after it is read.
        if (rc == ZR_CORRUPT)
        {
            corruptAt = index;
            break;
        }
        if (rc != ZR_OK || (entry.attr & FILE_ATTRIBUTE_DIRECTORY) || !isPackageEntryName(name))
        {
            if (refused++ == 0)
                firstRefused = name;
            continue;
        }
        const DWORD unpacked = unzipItem(zip, index, name);
        if (unpacked != ZR_OK)
        {
            const int err = errno;
            writeDebugLog(CString(L"importSessionPackage: entry \"") + name + L"\" not unpacked whole\r\n");
            *stop = unpackStopText(unpacked, err, sessionOfEntry(zip, folder, name), name);
            result = unpackStopped;
            break;
        }
    }
    closeUnzip(zip);
    // One line per package, however many entries a hostile one holds.
    if (refused > 0 || corruptAt >= 0)
    {
        CString line;
        line.Format(L"importSessionPackage: refused %d of %d entries (first \"%s\")", refused, count,
                    firstRefused.GetString());
        if (corruptAt >= 0)
        {
            CString tail;
            tail.Format(L", stopped at corrupt entry %d", corruptAt);
            line += tail;
        }
        writeDebugLog(line + L"\r\n");
    }
    return result;
}
} // namespace

void importSessionPackage(const PackageStores_S& stores, const CString& packagePath, const CString& folder,
                          std::vector<CString>* newIds, sessionChooser_V* chooser, PackageImportRun_S* run)
{
    if (!chooser || !newIds)
        return;
    newIds->clear();
    PackageImportRun_S ownRun;
    PackageImportRun_S& r = run ? *run : ownRun;
    std::error_code ec;
    if (folder.IsEmpty() || !std::filesystem::is_directory(fsPath(folder), ec))
        return;

    std::vector<CString> indexes;
    std::vector<CString> racers;
    std::vector<CString> notes;
    if (!chooser->choosePackageSessions(folder + L"/", packagePath, indexes, racers, notes))
        return;
    r.chosen = true;
    CImportedSessionWriter writer(stores.sessions, CString());
    const int raceType = chooser->getRaceType();
    for (size_t i = 0; i < indexes.size(); ++i)
    {
        const int n = parsePackageInt(indexes[i]);
        if (n < 0)
            continue;
        const StoreResult_E result = importOne(stores, folder, n, i < racers.size() ? racers[i] : CString(),
                                               i < notes.size() ? notes[i] : CString(), raceType, writer, r,
                                               *newIds);
        // The disk or the folder refused it: the sessions after it would fare no better.
        if (result == storeFailed)
        {
            r.failure = writer.failure();
            return;
        }
    }
}

bool importSessionPackageFile(const PackageStores_S& stores, const CString& packagePath,
                              std::vector<CString>* newIds, sessionChooser_V* chooser, PackageImportRun_S* run)
{
    if (newIds)
        newIds->clear();
    PackageImportRun_S ownRun;
    PackageImportRun_S& r = run ? *run : ownRun;
    const CString folder = makeTempWorkFolder();
    if (!isOwnTempFolder(folder))
    {
        const int probed = folderWriteError(tempWorkBaseFolder());
        const int err = probed ? probed : EIO;
        r.unpackStop.Format(plat::runtimeFormat(langString(2837).GetString()), tempWorkBaseFolder().GetString(),
                            writeFailureReason(err).GetString());
        return true;
    }
    bool unpacked = false;
    try
    {
        const Unpacked_E how = unpackPackage(packagePath, folder, &r.unpackStop);
        // A zip without a first summary holds no session of a package.
        unpacked = how == unpackStopped ||
                   (how == unpackedWhole && fileExists(folder + L"/" + packageEntryName(L"summary", 0, L"txt")));
        if (how == unpackedWhole && unpacked)
            importSessionPackage(stores, packagePath, folder, newIds, chooser, &r);
    }
    catch (...)
    {
        std::error_code ec;
        std::filesystem::remove_all(fsPath(folder), ec);
        throw;
    }
    std::error_code ec;
    std::filesystem::remove_all(fsPath(folder), ec);
    return unpacked;
}
