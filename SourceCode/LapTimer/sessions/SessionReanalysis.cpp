#include "SessionReanalysis.h"

#include "BeaconFiles.h"
#include "ConditionDb.h"
#include "DebugLog.h"
#include "GeoCalc.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LapGearMgr.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "StoreWriteFault.h"
#include "TrackAssignment.h"
#include "TrackMapDb.h"
#include "zqGeoMath.h"

#include "Platform/CodePage.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace
{
std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// "The lap analysis file of this session, %s, was missing or empty ..."
constexpr int kAnalysisMadeAgainText = 2497;
// "The session was not analysed again: its new lap analysis could not be written (%s) ..."
constexpr int kAnalysisNotWrittenText = 2875;

bool fileExists(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::exists(narrow(path), ec);
}

void removeFile(const CString& path)
{
    std::error_code ec;
    std::filesystem::remove(narrow(path), ec);
}

// Every point of the session; false when the array could not be had.
bool readPoints(int sessId, std::vector<WayPoint_S>* points)
{
    CSessDb db(sessId);
    const int n = db.countWayPoints();
    try
    {
        points->resize(static_cast<size_t>(n > 0 ? n : 0));
    }
    catch (const std::bad_alloc&)
    {
        points->clear();
        return false;
    }
    if (n > 0)
        points->resize(static_cast<size_t>(db.queryAllWayPoints(points->data(), n)));
    return true;
}

// The drag conditions an analysis file holds, at most as many as one analysis runs.
std::vector<DragCondition_S> readConditions(CSessAnaDb& db)
{
    std::vector<DragCondition_S> out(CLapGearMgr::kMaxDragConditions);
    const int n = db.queryConditions(out.data(), CLapGearMgr::kMaxDragConditions);
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

CString conditionName(const DragCondition_S& c)
{
    std::wstring wide;
    codepage::toWide(std::string_view(c.name, strnlen(c.name, sizeof c.name)), codepage::ansi, wide);
    return CString(wide);
}

CString uploadCopyPath(int sessId)
{
    CString name;
    name.Format(L"upload_sana_%d.db", sessId);
    return joinPath(workspaceSessionsFolder(), name.GetString());
}
} // namespace

CSessionReanalysis::CSessionReanalysis(CTrackAssignment& assignment, CTrackBeaconFiles& files)
    : m_assignment(assignment), m_files(files), m_damage(files.getDataFolder(), &CLocalTrackDb::getInstance())
{}

bool CSessionReanalysis::refuseDamaged(const SessList_S& session, bool pointsOnly)
{
    bool refused = false;
    for (const CSessionFileDamage::Damaged_S& file :
         m_damage.check(session, CRegistrySetting::g_GetWorkspaceLocation()))
    {
        if (pointsOnly && file.kind != CSessionFileDamage::Kind_E::kPoints)
            continue;
        refused = true;
        CString line;
        line.Format(L"[CSessionReanalysis] session %d refused: %s is damaged (%s)\n", session.id,
                    file.path.GetString(), file.missing ? L"missing or empty" : file.reason.GetString());
        writeDebugLog(line);
        {
            std::lock_guard<std::mutex> hold(m_refusalLock);
            if (m_nGathering > 0)
            {
                m_gathered.emplace_back(session.id, file);
                continue;
            }
        }
        guiServices().messageBox(sessionFileDamageText(file), kGuiMessageError);
    }
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (refused)
        m_refusedIds.insert(session.id);
    else
        m_refusedIds.erase(session.id);
    return refused;
}

bool CSessionReanalysis::wasRefused(int sessId)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    return m_refusedIds.count(sessId) > 0;
}

void CSessionReanalysis::beginGathering()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    ++m_nGathering;
}

CString CSessionReanalysis::endGathering()
{
    std::vector<std::pair<int, CSessionFileDamage::Damaged_S>> gathered;
    {
        std::lock_guard<std::mutex> hold(m_refusalLock);
        if (m_nGathering > 0 && --m_nGathering > 0)
            return CString();
        gathered.swap(m_gathered);
    }
    return damagedSessionsText(gathered);
}

CRefusalsSaidOnce::~CRefusalsSaidOnce()
{
    const CString text = take();
    if (!text.IsEmpty())
        guiServices().messageBox(text, kGuiMessageError);
}

CString CRefusalsSaidOnce::take()
{
    if (m_bTaken)
        return CString();
    m_bTaken = true;
    return m_analyser.endGathering();
}

void CSessionReanalysis::feedPoints(CLapGearMgr& mgr, const WayPoint_S* points, int count, double diffLat,
                                    double diffLon)
{
    GpsLogPoint_S sample{};
    EcefPoint_S previous{};
    for (int i = 0; i < count; ++i)
    {
        const WayPoint_S& p = points[i];
        sample.index = p.id;
        sample.lat = p.lat + diffLat;
        sample.lon = p.lon + diffLon;
        sample.altitude = p.altitude;
        sample.heading = p.heading;
        sample.speed = p.speed;
        sample.gx = p.Gx;
        sample.gy = p.Gy;
        sample.gz = p.Gz;
        sample.time = p.time + p.ms / 1000.0;
        const EcefPoint_S here = ecefPoint(sample.lat, sample.lon);
        sample.dist = i == 0 ? 0.0 : ecefChordKm(previous, here);
        previous = here;
        mgr.feed(&sample);
    }
}

bool CSessionReanalysis::repairMilliseconds(std::vector<WayPoint_S>* points)
{
    if (!points)
        return false;
    auto stamp = [points](size_t i) {
        const WayPoint_S& p = (*points)[i];
        return static_cast<long long>(p.time) * 1000 + p.ms;
    };
    const size_t n = points->size();
    for (size_t i = 1; i < n; ++i)
    {
        if (stamp(i) >= stamp(i - 1))
            continue;
        // The time the point should have had, extrapolated from the two before it.
        const long long c = i == 1 ? 100 : 2 * stamp(i - 1) - stamp(i - 2) - stamp(i);
        for (size_t j = i; j < n; ++j)
        {
            WayPoint_S& p = (*points)[j];
            const long long total = p.ms + c;
            long long carry = total / 1000;
            long long ms = total % 1000;
            if (ms < 0)
            {
                ms += 1000;
                --carry;
            }
            p.ms = static_cast<int32_t>(ms);
            p.time = static_cast<int32_t>(p.time + carry);
        }
        return true;
    }
    return false;
}

void CSessionReanalysis::repairHeadings(int sessId)
{
    if (sessId <= 0)
        return;
    CSessDb db(sessId);
    const int count = db.countWayPoints();
    const int zero = db.countZeroHeadings();
    if (zero <= 0 || count / zero >= 10)
        return;
    std::vector<WayPoint_S> points;
    if (!readPoints(sessId, &points) || points.size() < 2)
        return; // a lone point has no neighbour to take a bearing from: it keeps its heading
    const size_t n = points.size();
    for (size_t i = 0; i + 1 < n; ++i)
        points[i].heading = bearingDeg(points[i].lon, points[i].lat, points[i + 1].lon, points[i + 1].lat);
    points[n - 1].heading =
        bearingDeg(points[n - 2].lon, points[n - 2].lat, points[n - 1].lon, points[n - 1].lat);
    db.updateHeadings(points.data(), static_cast<int>(n));
}

void CSessionReanalysis::reCalculateSession(int sessId, bool batch)
{
    analyse(sessId, batch);
}

bool CSessionReanalysis::analyseImportedSession(int sessId)
{
    return analyse(sessId, false, true);
}

bool CSessionReanalysis::reanalyse(int sessId)
{
    return analyse(sessId, false);
}

int CSessionReanalysis::reanalyseInBatch(int sessId)
{
    int failure = 0;
    analyse(sessId, true, false, &failure);
    return failure;
}

bool CSessionReanalysis::analyse(int sessId, bool batch, bool imported, int* failure)
{
    int unused = 0;
    int& failed = failure ? *failure : unused;
    failed = 0;
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !CConditionDb::getInstance() || sessId <= 0)
    {
        failed = EIO;
        return false;
    }
    SessList_S row;
    sessions->querySessionById(sessId, &row);
    // A session removed meanwhile has nothing left to analyse.
    if (row.id != sessId)
        return false;
    // What a damaged file holds would be analysed as what can be read of it and written over
    // the laps the session has: such a session is left as it is.
    if (refuseDamaged(row, false))
    {
        failed = sessionReanalysis_V::kBatchRefused;
        return false;
    }
    if (row.raceType == RACE_DATALOG)
    {
        if (sessions->changeRaceType(RACE_DATALOG, sessId))
            return true;
        failed = sessions->lastWriteErrno() ? sessions->lastWriteErrno() : EIO;
        return false;
    }
    const bool drag = row.raceType == RACE_DRAG;

    // A batch session whose track is gone keeps its analysis and summary: nothing could
    // replace them.
    LocalTrack_S track;
    CBatchBeaconSet::Beacons batchBeacons;
    if (batch && !drag)
    {
        CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
        const bool found = row.mapId > 0 ? tracks.queryTrackByMapId(row.mapId, &track)
                                         : tracks.queryTrackByName(row.sName, &track);
        batchBeacons = m_batchBeacons.get();
        if (!found || !batchBeacons)
            return true;
    }

    repairHeadings(sessId);

    const CString anaPath = sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), sessId);
    // The analysis of a session that had laps is gone: it is made again from the points, which
    // hold the session, but what only it held (drag conditions) is not, and the user is told.
    std::error_code sizeError;
    const bool analysisGone =
        !imported && row.laps > 0 &&
        (!fileExists(anaPath) || std::filesystem::file_size(narrow(anaPath), sizeError) == 0 || sizeError);

    // Every write of the analysis went through (an import keeps the session only then); else
    // why not, as an errno.
    bool stored = true;
    int cause = 0;
    std::vector<WayPoint_S> points;
    if (readPoints(sessId, &points))
    {
        // The repair is one transaction: the points stay as they were when it fails, and so does
        // the analysis, which is not made from points the store does not hold.
        if (repairMilliseconds(&points))
        {
            CSessDb store(sessId);
            stored = store.replaceAllWayPoints(points.data(), static_cast<int>(points.size()));
            if (!stored)
                cause = storeWriteErrno(store.lastWriteError(), 0);
        }

        std::vector<DragCondition_S> conditions;
        if (drag && fileExists(anaPath))
        {
            CSessAnaDb old(sessId, 0);
            conditions = readConditions(old);
        }

        // The new analysis is made beside the old one, under a name the next start removes, and
        // takes its place whole: a stop or a full disk on the way leaves the old one as it was.
        plat::CReplaceFile replacement;
        if (stored && !replacement.createNamed(narrow(anaPath)))
        {
            stored = false;
            cause = replacement.error();
        }
        SessSummary_S summary;
        if (stored)
        {
            CLapGearMgr mgr(CString(plat::utf8ToWide(replacement.tempPath())), row.raceType);
            if (drag)
            {
                if (!row.sName.IsEmpty())
                {
                    CConditionDb* store = CConditionDb::getInstance();
                    for (const DragCondition_S& c : conditions)
                    {
                        const CString name = conditionName(c);
                        if (!store->existsConditionName(name))
                            store->addConditionByName(name);
                    }
                    mgr.setupDrag(conditions.data(), static_cast<int>(conditions.size()), row.devModel);
                }
            }
            else if (batch)
            {
                mgr.setupCircuit(&track, batchBeacons->data(), static_cast<int>(batchBeacons->size()),
                                 row.minValidLapTime);
            }
            else
            {
                const BeaconSet_S set = m_assignment.assignTrackToSession(&row, &track, false);
                mgr.setupCircuit(&track, set.beacons.data(), static_cast<int>(set.beacons.size()),
                                 row.minValidLapTime);
            }
            feedPoints(mgr, points.data(), static_cast<int>(points.size()), row.diffLat, row.diffLon);
            if (!mgr.finish())
            {
                stored = false;
                const CSessAnaDb* written = mgr.getDatabase();
                cause =
                    written ? storeWriteErrno(written->lastFailureCode(), written->lastFailureErrno()) : EIO;
            }
            summary.duration = mgr.getTotalDuration();
            summary.distance = mgr.getTotalDistance();
            summary.maxSpdLapNo = mgr.getMaxSpeedLap(&summary.maxSpd);
            summary.laps = mgr.getLapCount();
            summary.bestLapNo = mgr.getBestLap(&summary.bestLapTime);
            summary.centerLat = row.centerLat;
            summary.centerLon = row.centerLon;
        }
        // A journal a stopped write left beside the old file would be played back into the new
        // one by its first reader: the old file takes it back first, as any reader would.
        if (stored && fileExists(anaPath) && fileExists(anaPath + L"-journal"))
            CSessAnaDb(sessId, 0).countLaps();
        if (stored && !replacement.commit())
        {
            stored = false;
            cause = replacement.error();
        }
        // The row's summary follows the analysis in place, never one that was not written.
        if (stored && !sessions->updateSessionSummary(sessId, summary))
        {
            stored = false;
            cause = sessions->lastWriteErrno();
        }
        if (analysisGone && stored)
        {
            CString text;
            text.Format(plat::runtimeFormat(langString(kAnalysisMadeAgainText).GetString()), anaPath.GetString());
            guiServices().messageBox(text, kGuiMessageInformation);
        }
        if (!stored)
        {
            failed = cause ? cause : EIO;
            CString line;
            line.Format(L"[CSessionReanalysis] session %d not analysed again: errno %d\n", sessId, cause);
            writeDebugLog(line);
            // An import says its own failure; a batch leaves each such session as it was without a
            // box for every one of its many sessions.
            if (!imported && !batch)
                guiServices().messageBox(
                    sessionListWriteFailureText(kAnalysisNotWrittenText, cause ? cause : EIO),
                    kGuiMessageError);
        }
    }

    m_alive.callOnGui([this, sessId] {
        CSessListDb* store = CSessListDb::getInstance();
        const SessList_S* current = store ? store->getCurSession() : nullptr;
        if (current && current->id == sessId)
            rebuildCompareInfos(current);
    });
    return stored;
}

void CSessionReanalysis::rebuildCompareInfos(const SessList_S* session)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !session)
        return;
    const SessList_S* current = sessions->getCurSession();
    if (!current || current->id != session->id)
        return;
    // The record may be the store's own current one, which the analyses below read.
    const SessList_S main = *session;
    sessions->clearCompareInfos();
    for (int compId : {main.comp1, main.comp2})
    {
        if (compId <= 0)
            continue;
        SessList_S comp;
        sessions->querySessionById(compId, &comp);
        if (comp.id == compId)
            analyseCompareSession(isCircuitSession(&main), &main, &comp);
    }
}

void CSessionReanalysis::analyseCompareSession(bool circuit, const SessList_S* session,
                                               const SessList_S* compSession)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !session || !compSession || refuseDamaged(*compSession, true))
        return;
    std::vector<WayPoint_S> points;
    if (!readPoints(compSession->id, &points) || points.empty())
        return;
    removeFile(sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), session->id, compSession->id));
    CLapGearMgr mgr(session->id, session->raceType, compSession->id);
    if (circuit)
    {
        LocalTrack_S track;
        const BeaconSet_S set = m_assignment.assignTrackToSession(session, &track, false);
        mgr.setupCircuit(&track, set.beacons.data(), static_cast<int>(set.beacons.size()),
                         session->minValidLapTime);
    }
    else
    {
        CSessAnaDb own(session->id, 0);
        const std::vector<DragCondition_S> conditions = readConditions(own);
        if (conditions.empty())
            return;
        mgr.setupDrag(conditions.data(), static_cast<int>(conditions.size()), session->devModel);
    }
    feedPoints(mgr, points.data(), static_cast<int>(points.size()), compSession->diffLat, compSession->diffLon);
    mgr.finish();

    CompareSessInfo_S info;
    info.sessId = compSession->id;
    info.duration = mgr.getTotalDuration();
    info.distance = mgr.getTotalDistance();
    info.maxSpdLapNo = mgr.getMaxSpeedLap(&info.maxSpd);
    info.laps = mgr.getLapCount();
    info.bestLapNo = mgr.getBestLap(&info.bestLapTime);
    info.carWeight = compSession->carWeight;
    info.racerWeight = compSession->racerWeight;
    sessions->setCompareInfo(session, &info);
}

bool CSessionReanalysis::prepareUploadAnalysis(SessList_S* session)
{
    if (!session || !CSessListDb::getInstance())
        return true;
    // The web service would keep what can be read of a damaged file as the whole session. A
    // circuit session is sent as timed on the catalogue's gates, so only its points count.
    const bool circuit = isCircuitSession(session);
    if (refuseDamaged(*session, circuit))
        return false;
    const CString upload = uploadCopyPath(session->id);
    if (!circuit)
    {
        std::error_code ec;
        std::filesystem::copy_file(narrow(sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), session->id)),
                                   narrow(upload), std::filesystem::copy_options::overwrite_existing, ec);
        return true;
    }
    LocalTrack_S track;
    if (session->mapId <= 0 || !CLocalTrackDb::getInstance().queryTrackByMapId(session->mapId, &track))
        return true;
    std::vector<WayPoint_S> points;
    if (!readPoints(session->id, &points) || points.empty())
        return true;
    removeFile(upload);
    CLapGearMgr mgr(upload, session->raceType);
    // The catalogue's own gates: an upload never carries the user's edits.
    CString name;
    name.Format(L"%s_%d.bcnx", track.sName, track.mapId);
    const CString bcnx = m_files.getDataFolder() + L"/maps/bcnx/" + name;
    if (!isPlainFileName(name) || !fileExists(bcnx))
    {
        mgr.finish();
        return true;
    }
    Beacon_S beacons[kMaxBeacons] = {};
    const int n = readBcnFile(bcnx, beacons);
    mgr.setupCircuit(&track, beacons, n, session->minValidLapTime);
    feedPoints(mgr, points.data(), static_cast<int>(points.size()), session->diffLat, session->diffLon);
    mgr.finish();
    session->duration = mgr.getTotalDuration();
    session->distance = mgr.getTotalDistance();
    session->maxSpdLapNo = mgr.getMaxSpeedLap(&session->maxSpd);
    session->laps = mgr.getLapCount();
    session->bestLapNo = mgr.getBestLap(&session->bestLapTime);
    return true;
}

void CSessionReanalysis::collectSplits(const Beacon_S* beacons, int beaconCount, int sessId,
                                       const WayPoint_S* points, int pointCount, std::vector<SplitRecord_S>* out)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !beacons || beaconCount <= 0 || sessId <= 0 || !points || pointCount <= 0 || !out)
        return;
    SessList_S row;
    sessions->querySessionById(sessId, &row);
    std::vector<SplitRecord_S>& collected = getCollectedSplits();
    collected.clear();
    out->clear();
    {
        CLapGearMgr mgr;
        mgr.init(collectSplitCallback);
        mgr.setupCircuitNoDb(beacons, beaconCount);
        feedPoints(mgr, points, pointCount, row.diffLat, row.diffLon);
        mgr.finish();
    }
    out->insert(out->end(), collected.begin(), collected.end());
}
