/*
 * Turns each binary log into a session: the converter feeds its samples to a collector, which
 * builds the way points, the running distance and the bounding box. The first point's time and the
 * centre of the box then decide whether the session is already stored, and if not, the row and
 * points go to the writer. Logs without points and duplicates are skipped, while a failed store
 * ends the whole run. The progress counter in the shared context moves on once for each log that
 * is finished with, so another thread can follow it.
 */
#include "LapTimerLogImport.h"

#include "DataConverter.h"
#include "DebugLog.h"
#include "DevSessionHeader.h"
#include "DeviceFileLookup.h"
#include "GeoCalc.h"
#include "NearestTrack.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"
#include "Platform/registry/MachineKeys.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace
{
// The points of one log as they are collected, with their box.
struct Collection
{
    std::vector<WayPoint_S> points;
    EcefPoint_S previous{};
    double distance = 0;
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;

    // Samples without a time, or with latitude and longitude both 0, are dropped; one with only a
    // single coordinate at 0 is kept. The distance joins consecutive kept samples, so a dropped
    // one is bridged by a straight chord. Chords of 0.01 and 0.02 km give three points the
    // distances 0, 0.01 and 0.03.
    void take(const BinLogSample_S& r)
    {
        if (r.time == 0 || (r.lat == 0 && r.lon == 0))
            return;
        const EcefPoint_S here = ecefPoint(r.lat, r.lon);
        // The first kept sample sets all four edges; starting from the initial zeros would stretch
        // the box to latitude and longitude 0.
        if (points.empty())
        {
            maxLat = minLat = r.lat;
            maxLon = minLon = r.lon;
        }
        else
        {
            distance += ecefChordKm(previous, here);
            if (r.lat > maxLat)
                maxLat = r.lat;
            if (r.lat < minLat)
                minLat = r.lat;
            if (r.lon > maxLon)
                maxLon = r.lon;
            if (r.lon < minLon)
                minLon = r.lon;
        }
        previous = here;
        WayPoint_S& w = points.emplace_back();
        // Taken after the point was appended, so ids run from 1.
        w.id = static_cast<int32_t>(points.size());
        w.rcr[0] = 'T';
        w.rcr[1] = 0;
        w.time = r.time;
        w.ms = r.ms;
        w.lat = r.lat;
        w.lon = r.lon;
        w.altitude = r.altitude;
        w.heading = r.heading;
        w.speed = r.speed;
        w.Gx = r.gx;
        w.Gy = r.gy;
        w.Gz = r.gz;
        w.distance = distance;
        w.AccDec = 0;
        w.Inclination = 0;
    }
};

// A list shorter than the file list yields empty text for the remaining logs.
CString entryOf(const std::vector<CString>* list, size_t i)
{
    return i < list->size() ? (*list)[i] : CString();
}
} // namespace

int CLapTimerLogImport::converterKindOf(int deviceType)
{
    switch (deviceType)
    {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return 6;
    default:
        return -1;
    }
}

bool CLapTimerLogImport::readLog(const std::vector<CString>* files, const std::vector<CString>* drivers,
                                 const std::vector<CString>* descs, std::vector<CString>* outIds,
                                 std::vector<CString>* outHeaderPaths, int raceType, int deviceType,
                                 int* duplicates)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || !files || !drivers || !descs || !outIds || !outHeaderPaths || !duplicates ||
        files->empty())
        return false;
    outIds->clear();
    outHeaderPaths->clear();
    *duplicates = 0;
    // Minutes east of UTC, standard time (daylight saving is not applied).
    const int timezone = -plat::reg::currentStandardBias();
    const int unit = CRegistrySetting::g_GetDistanceUnit();
    const CString model = getDeviceModelName(deviceType);
    CImportedSessionWriter writer(*sessions, model);
    // Reset for each run, so a false return with an empty failure means that no store was refused:
    // an argument was missing or the device type has no converter.
    m_failure = ImportFailure_S();
    m_context.progressIndex = 0;

    for (size_t i = 0; i < files->size(); ++i)
    {
        const CString& path = (*files)[i];
        CString line;
        line.Format(L"[readLog] path = %s\n", path);
        writeDebugLog(line);
        const int kind = converterKindOf(deviceType);
        if (kind < 0)
        {
            line.Format(L"[readLog] eModel = %d, not supported...\n", deviceType);
            writeDebugLog(line);
            return false;
        }
        CDataConverter converter(kind);
        const int n = converter.countRecords(path.str());
        line.Format(L"[readLog] nTotalCnt = %d\n", n);
        writeDebugLog(line);

        Collection c;
        if (n > 0)
        {
            // Running out of memory while reserving or reading empties the list, so a half-read
            // log is skipped below and not stored cut short.
            try
            {
                c.points.reserve(static_cast<size_t>(n));
                converter.readLogWith(path.str(), [&c](BinLogSample_S* r, int) { c.take(*r); });
            }
            catch (const std::bad_alloc&)
            {
                c.points.clear();
            }
        }
        // A log without one valid record holds no session: nothing to store or to compare.
        if (c.points.empty())
        {
            writeDebugLog(L"[readLog] no valid point => skip it\n");
            ++m_context.progressIndex;
            continue;
        }

        const int startTime = c.points.front().time;
        // The middle of the box, not the mean of the points: latitudes from 50.10 to 50.30 give
        // 50.20 however the points are spread. The duplicate test and the stored row use the same
        // values.
        const double centerLat = (c.minLat + c.maxLat) * 0.5;
        const double centerLon = (c.minLon + c.maxLon) * 0.5;
        const bool exists = writer.isDuplicate(startTime, centerLat, centerLon);
        line.Format(L"[readLog] nStartTime = %d\n", startTime);
        writeDebugLog(line);
        line.Format(L"[readLog] session %s\n", exists ? L"exists => drop it" : L"doesn't exist => save it");
        writeDebugLog(line);
        if (exists)
        {
            ++*duplicates;
            ++m_context.progressIndex;
            continue;
        }

        const CString headerPath = companionDeviceFile(path, L".DAT");
        // These defaults stand for every device type but 4, and for type 4 when its header file is
        // not there.
        int minValidLapTime = 0;
        int nHz = 10;
        std::error_code ec;
        if (deviceType == 4 && std::filesystem::exists(plat::wideToUtf8(headerPath.str()), ec))
        {
            const CDevSessionHeader header(CDevSessionHeader::kindOfRaceType(raceType), headerPath.str());
            minValidLapTime = header.getCircuitValueC();
            const int rate = header.getLogRateByte();
            // Only 10 and 25 are taken from the header; a rate byte of 20, for example, gives 10.
            nHz = rate == 10 || rate == 25 ? rate : 10;
        }

        SessList_S row;
        row.devModel = deviceType;
        row.userName = L"--";
        row.raceType = raceType;
        row.dragType = -1;
        row.unit = unit;
        row.timezone = timezone;
        row.centerLat = centerLat;
        row.centerLon = centerLon;
        row.startTime = startTime;
        row.desc = entryOf(descs, i);
        row.driver = entryOf(drivers, i);
        row.minValidLapTime = minValidLapTime;
        row.nHz = nHz;
        const int id = writer.store(row, c.points, c.maxLat, c.minLat, c.maxLon, c.minLon, nHz);
        if (id <= 0)
        {
            // The disk or the folder refused it: the logs after it would fare no better.
            line.Format(L"[readLog] store failed => stop at %s\n", path);
            writeDebugLog(line);
            m_failure = writer.failure();
            return false;
        }
        CString text;
        text.Format(L"%d", id);
        outIds->push_back(text);
        // Skipped logs add to neither list, so positions here match outIds and not files: with the
        // second of three logs a duplicate, entry 1 belongs to the third. The path is passed on
        // without a promise that the file exists.
        outHeaderPaths->push_back(headerPath);
        ++m_context.progressIndex;
    }
    return true;
}

void CLapTimerLogImport::removeReadLogFolder()
{
    namespace fs = std::filesystem;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    if (workspace.IsEmpty())
        return;
    const fs::path folder = fs::path(plat::wideToUtf8(workspace.str())) / "readlog";
    std::error_code ec;
    // The status of the entry itself is tested, so a symbolic link in the folder's place is left
    // alone and not emptied through.
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        // A separate error code keeps one file that cannot be removed from ending the loop, which
        // stops on ec.
        std::error_code fileEc;
        if (!it->is_directory(fileEc))
            fs::remove(it->path(), fileEc);
    }
    // This removes an empty folder only, so a subfolder or a file left behind above keeps it in
    // place.
    fs::remove(folder, ec);
}

bool CLapTimerLogImport::assignNearestOfficialTrack(int sessId)
{
    return CNearestTrack::assignNearestOfficialTrack(sessId);
}
