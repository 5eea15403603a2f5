#include "ExchangeImport.h"

#include "BeaconLines.h"
#include "NearestTrack.h"

#include "DebugLog.h"
#include "GeoCalc.h"
#include "GuiServices.h"
#include "ImportedSessionWriter.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "ProfileCmdObj.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "SessPackageImport.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "SportTrackPackage.h"
#include "SportUser.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"
#include "hxlWayPoint.h"
#include "hxlZipFolder.h"
#include "utList.h"
#include "zqGeoMath.h"
#include "zqUnzip.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace
{
// FILETIME of 1970-01-01 in 100 ns units since 1601.
constexpr int64_t kUnixEpochFileTime = 116444736000000000LL;

// The extraction folder goes with the import, whatever way it ends.
class CExtractionFolder
{
public:
    explicit CExtractionFolder(const CString& folder) : m_folder(folder) {}
    ~CExtractionFolder()
    {
        if (m_folder.IsEmpty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(plat::wideToUtf8(m_folder.str()), ec);
    }
    CExtractionFolder(const CExtractionFolder&) = delete;
    CExtractionFolder& operator=(const CExtractionFolder&) = delete;

private:
    CString m_folder;
};

class CBusy
{
public:
    explicit CBusy(exchangeImportUi_V& ui) : m_ui(ui) { m_ui.setBusy(true); }
    ~CBusy() { m_ui.setBusy(false); }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    exchangeImportUi_V& m_ui;
};

void progressToUi(int percent, void* data)
{
    static_cast<exchangeImportUi_V*>(data)->setProgress(percent);
}

std::vector<CString> userNames()
{
    std::vector<CString> names;
    utList_C list;
    CSportProjMgr::getInstance()->queryUsers(L"", list);
    for (utListNode_S* pos = list.headPosition(); pos;)
        names.push_back(static_cast<CSportUser*>(list.getNext(pos))->getName());
    return names;
}

// Each "TrackFile_" line of user.txt is followed by its owner's name and device name; an owner
// the project does not know yet is made (once, however many tracks name it).
void makePackageUsers(const CString& folder)
{
    std::vector<CString> lines;
    if (folder.IsEmpty() || !readTextLines(folder + L"/user.txt", &lines))
        return;
    std::vector<CString> known = userNames();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].Find(L"TrackFile_") < 0)
            continue;
        const CString name = i + 1 < lines.size() ? lines[i + 1] : CString();
        const CString device = i + 2 < lines.size() ? lines[i + 2] : CString();
        i += 2;
        // A nameless owner is no user: its tracks go to the default user.
        if (name.IsEmpty() || std::find(known.begin(), known.end(), name) != known.end())
            continue;
        CProfileCmdObj::getInstance()->addNewUser(device, name);
        known.push_back(name);
    }
}

void say(const CString& text, GuiMessageKind_E kind)
{
    writeDebugLog(L"[CExchangeImport] " + text + L"\n");
    guiServices().messageBox(text, kind);
}

// How an import ended, said the way the device import says it: what stopped it (an entry of the
// package that could not be unpacked whole, a write that failed), then every chosen session it
// left out and why.
void sayImportEnd(const CString& stop, const ImportFailure_S& failure, const std::vector<CString>& leftOut)
{
    CString text = !stop.IsEmpty() ? stop : failure.failed ? importFailureText(failure) : CString();
    if (!leftOut.empty())
    {
        CString list;
        for (const CString& one : leftOut)
            list += (list.IsEmpty() ? L"" : L", ") + one;
        CString said;
        said.Format(plat::runtimeFormat(langString(2833).GetString()), list.GetString());
        text += (text.IsEmpty() ? L"" : L"\n\n") + said;
    }
    if (!text.IsEmpty())
        say(text, stop.IsEmpty() && !failure.failed ? kGuiMessageInformation : kGuiMessageError);
}

// A file the import cannot read as a package of its kind (not a zip, empty, cut short).
void sayNotAPackage(const CString& path)
{
    CString text;
    text.Format(plat::runtimeFormat(langString(2830).GetString()), path.GetString());
    say(text, kGuiMessageError);
}

bool opensAsZip(const CString& path)
{
    ZipHandle_S* zip = openZip(path, nullptr);
    if (!zip)
        return false;
    closeUnzip(zip);
    return true;
}

// The wait cursor from the chooser's Save to the end of the import: the chooser itself is the
// user's to work, and what follows its Save is the import's.
class CBusyAfterChoice : public sessionChooser_V
{
public:
    CBusyAfterChoice(sessionChooser_V& chooser, exchangeImportUi_V& ui) : m_chooser(chooser), m_ui(ui) {}
    ~CBusyAfterChoice() override
    {
        if (m_bBusy)
            m_ui.setBusy(false);
    }
    CBusyAfterChoice(const CBusyAfterChoice&) = delete;
    CBusyAfterChoice& operator=(const CBusyAfterChoice&) = delete;

    bool choosePackageSessions(const CString& folder, const CString& packagePath, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override
    {
        const bool saved = m_chooser.choosePackageSessions(folder, packagePath, indexes, racers, notes);
        if (saved && !indexes.empty() && !m_bBusy)
        {
            m_bBusy = true;
            m_ui.setBusy(true);
        }
        return saved;
    }
    int getRaceType() override { return m_chooser.getRaceType(); }

private:
    sessionChooser_V& m_chooser;
    exchangeImportUi_V& m_ui;
    bool m_bBusy = false;
};
} // namespace

CExchangeImport::CExchangeImport(CSessListDb* sessions, CLocalTrackDb* tracks, sessionReanalysis_V& analyser,
                                 CGeoCalc& geo)
    : m_pSessions(sessions), m_pTracks(tracks), m_analyser(analyser), m_geo(geo)
{}

CExchangeImport::Kind_E CExchangeImport::kindOfPath(const CString& path)
{
    if (path.Find(L".lqzx") > 0)
        return KIND_PACKAGE;
    if (path.Find(L".lqz") > 0)
        return KIND_LQZ;
    return KIND_NONE;
}

bool CExchangeImport::importFile(const CString& path, exchangeImportUi_V& ui)
{
    switch (kindOfPath(path))
    {
    case KIND_PACKAGE:
        return importSessionPackage(path, ui);
    case KIND_LQZ:
        return importLqzFiles(path, ui);
    default:
        return false;
    }
}

bool CExchangeImport::importSessionPackage(const CString& path, exchangeImportUi_V& ui)
{
    if (!m_pSessions || !m_pTracks)
        return false;
    const PackageStores_S stores{*m_pSessions, *m_pTracks, CTrackMapDb::getInstance()};
    std::vector<CString> ids;
    PackageImportRun_S run;
    // Each session is analysed before it counts, so a stop leaves no session without its laps.
    run.analyse = [this](int sessId) { return m_analyser.analyseImportedSession(sessId); };
    bool isPackage = true;
    // The package reader unpacks into a folder of its own and removes it again. The wait cursor
    // ends before the end is said.
    ui.withPackageChooser([&](sessionChooser_V& chooser) {
        CBusyAfterChoice busy(chooser, ui);
        isPackage = importSessionPackageFile(stores, path, &ids, &busy, &run);
    });
    if (!isPackage)
    {
        sayNotAPackage(path);
        return false;
    }
    sayImportEnd(run.unpackStop, run.failure, run.leftOut);
    if (ids.empty())
        return false;
    m_pSessions->setCurSession(parsePackageInt(ids.back()));
    return true;
}

bool CExchangeImport::importLqzFiles(const CString& path, exchangeImportUi_V& ui)
{
    if (!m_pSessions || !m_pTracks)
        return false;
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    if (!opensAsZip(path))
    {
        sayNotAPackage(path);
        return false;
    }
    // Entries that would leave the folder are refused by the unzip wrapper; the rest is read.
    DWORD unzipped = ZR_OK;
    const CString folder = unzipToTempFolder(path, &unzipped);
    CExtractionFolder removeLater(folder);
    // An entry that was not unpacked whole would turn into a track with part of its points.
    if (unzipped != ZR_OK && unzipped != ZR_UNSAFE)
    {
        const int err = errno;
        if (folder.IsEmpty() || unzipped == ZR_WRITE || unzipped == ZR_NOFILE)
        {
            const int probed = folder.IsEmpty() ? folderWriteError(tempWorkBaseFolder()) : 0;
            CString text;
            text.Format(plat::runtimeFormat(langString(2837).GetString()), tempWorkBaseFolder().GetString(),
                        writeFailureReason(probed ? probed : err).GetString());
            say(text, kGuiMessageError);
        }
        else
        {
            sayNotAPackage(path);
        }
        return false;
    }
    {
        CBusy busy(ui);
        makePackageUsers(folder);
    }

    int raceType = 0;
    if (!ui.chooseRaceType(raceType))
        return false;
    CSportUser* guest = mgr->createUser(L"Guest", true);
    if (guest)
        guest->setDeviceName(L"==**");

    std::vector<CSportTrack*> tracks;
    if (!folder.IsEmpty())
        importTrackPackage(tracks, folder, &progressToUi, &ui, guest, raceType);

    CBusy busy(ui);
    int imported = 0;
    int lastId = 0;
    CImportedSessionWriter writer(*m_pSessions, CString());
    for (CSportTrack* track : tracks)
    {
        if (!track)
            continue;
        bool failed = false;
        const int id = importTrack(*track, writer, failed);
        // The disk or the folder refused it: the tracks after it would fare no better.
        if (failed)
            break;
        if (id <= 0)
            continue;
        ++imported;
        lastId = id;
    }
    sayImportEnd(CString(), writer.failure(), {});
    if (imported == 0)
        return false;
    m_pSessions->setCurSession(lastId);
    return true;
}

int CExchangeImport::importTrack(CSportTrack& track, CImportedSessionWriter& writer, bool& failed)
{
    int bias = 0;
    bool daylight = false;
    CString zoneName;
    track.getTimeZone(bias, daylight, zoneName);

    SessList_S row;
    row.devModel = track.getDeviceModel();
    row.userName = L"--";
    row.raceType = track.getRacingType();
    row.dragType = -1;
    row.timezone = -bias;
    row.startTime = sessionStartTime(track.getStartEndTime(true).start, bias);
    row.desc = track.getNote();
    row.carWeight = track.getCarWeight() > 0 ? track.getCarWeight() : 0;
    row.racerWeight = track.getRacerWeight() > 0 ? track.getRacerWeight() : 0;
    const CString owner = track.getOwner() ? track.getOwner()->getName() : CString();
    row.driver = owner.IsEmpty() || owner == L"Guest" ? CString(L"--") : owner;
    row.nHz = 10;

    const SportTrackPoints_S converted = convertTrackPoints(track, m_geo, false);
    if (converted.points.empty())
        return 0;
    if (converted.minLat != 0 && converted.maxLat != 0 && converted.minLon != 0 && converted.maxLon != 0)
    {
        row.centerLat = (converted.minLat + converted.maxLat) * 0.5;
        row.centerLon = (converted.minLon + converted.maxLon) * 0.5;
    }
    // The row with the import's mark, the points and their box, or nothing of the session.
    writer.setModel(modelNameOfCode(row.devModel));
    const int id = writer.store(row, converted.points, converted.maxLat, converted.minLat, converted.maxLon,
                                converted.minLon, 0);
    if (id <= 0)
    {
        failed = true;
        return 0;
    }
    // Without an official or a user track near it the session stays unanalysed.
    bool analysed = true;
    if (CNearestTrack::assignNearestTrack(id) != CNearestTrack::NEAREST_NONE)
        analysed = m_analyser.analyseImportedSession(id);
    if (!writer.finish(id, analysed))
    {
        failed = true;
        return 0;
    }
    return id;
}

int32_t CExchangeImport::sessionStartTime(int64_t localStart, int bias)
{
    const int64_t seconds = (localStart / 10000000 - 11644473600LL) + 60LL * bias;
    if (seconds <= 0)
        return 0;
    return seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);
}

CString CExchangeImport::modelNameOfCode(int code)
{
    static const wchar_t* const kNames[] = {L"WN-K2700MZ", L"VX-K3100", L"VX-K3100P2", L"HB-7500RR"};
    return code >= 0 && code < 4 ? CString(kNames[code]) : CString();
}

SportTrackPoints_S CExchangeImport::convertTrackPoints(CSportTrack& track, CGeoCalc& geo,
                                                       bool keepBareSamples)
{
    SportTrackPoints_S out;
    int count = 0;
    const TrackSample_S* samples = track.getPoints(count);
    if (!samples || count < 1)
        return out;
    std::vector<const hxlWayPoint_C*> wayPoints;
    std::vector<bool> dragStarts;
    for (int i = 0; i < count; ++i)
    {
        const hxlWayPoint_C* wp = track.getSampleWayPoint(i);
        if (wp || keepBareSamples)
        {
            wayPoints.push_back(wp);
            dragStarts.push_back(samples[i].dragStart);
        }
    }
    const size_t n = wayPoints.size();
    out.points.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        WayPoint_S& w = out.points[i];
        w = WayPoint_S{};
        w.id = static_cast<int32_t>(i + 1);
        w.rcr[0] = dragStarts[i] ? 'R' : 'T';
        if (const hxlWayPoint_C* wp = wayPoints[i])
        {
            w.lat = wp->getLatitude();
            w.lon = wp->getLongitude();
            w.altitude = wp->getAltitude();
            uint32_t high = 0;
            uint32_t low = 0;
            double speed = 0;
            // Without a GPS record the point keeps time 0 rather than a time before 1970.
            if (wp->getGpsLog(&high, &low, &speed))
            {
                const int64_t fileTime = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
                const int64_t msTotal = (fileTime - kUnixEpochFileTime) / 10000;
                w.time = static_cast<int32_t>(msTotal / 1000);
                w.ms = static_cast<int32_t>(msTotal % 1000);
                w.speed = speed;
            }
            wp->getGSensor(&w.Gx, &w.Gy, &w.Gz);
        }
        if (i == 0)
        {
            out.minLat = out.maxLat = w.lat;
            out.minLon = out.maxLon = w.lon;
        }
        else
        {
            const WayPoint_S& prev = out.points[i - 1];
            w.distance = prev.distance + geo.ecefDistance(prev.lat, prev.lon, w.lat, w.lon);
            out.minLat = std::min(out.minLat, w.lat);
            out.maxLat = std::max(out.maxLat, w.lat);
            out.minLon = std::min(out.minLon, w.lon);
            out.maxLon = std::max(out.maxLon, w.lon);
        }
    }
    for (size_t i = 0; i + 1 < n; ++i)
        out.points[i].heading =
            bearingDeg(out.points[i].lon, out.points[i].lat, out.points[i + 1].lon, out.points[i + 1].lat);
    return out;
}
