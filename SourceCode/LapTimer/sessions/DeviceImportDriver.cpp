/*
 * Runs an import on the calling thread: a reader stores the logs as sessions and yields their ids,
 * then a loop takes the sessions one by one through set-up, analysis and the writer's finish. The
 * reader is picked by device type and has to complete first, since the loop works from its lists
 * of ids and headers. Progress goes out through the atomics and the import context as the loop
 * advances. A failed write ends the loop early, and the ids returned are those finished by then.
 */
#include "DeviceImportDriver.h"

#include "LapTimerLogImport.h"
#include "NearestTrack.h"
#include "ReceiverLogImport.h"
#include "SessListDb.h"

#include <cstddef>
#include <cwchar>

namespace
{
bool hasDeviceHeader(int deviceType)
{
    return deviceType == 1 || deviceType == 2 || deviceType == 4;
}
} // namespace

CDeviceImportDriver::CDeviceImportDriver(ImportContext& context, std::atomic<int>& progressTotal,
                                         std::atomic<int>& lastSessionId, sessionReanalysis_V& analyser)
    : m_context(context), m_progressTotal(progressTotal), m_lastSessionId(lastSessionId), m_analyser(analyser)
{}

std::vector<CString> CDeviceImportDriver::importDeviceLogs(const DeviceImportJob_S& job)
{
    std::vector<CString> ids;
    std::vector<CString> headers;
    int duplicates = 0;
    // An import that fails before its sessions are set up must not leave the previous import's
    // last session for the timer to select again.
    m_lastSessionId = 0;
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions)
        return {};
    CImportedSessionWriter writer(*sessions, CString());
    ImportFailure_S failure;
    bool read = false;
    if (job.deviceType >= 1 && job.deviceType <= 5)
    {
        CLapTimerLogImport reader(m_context);
        read = reader.readLog(&job.files, &job.drivers, &job.descs, &ids, &headers, job.raceType,
                              job.deviceType, &duplicates);
        failure = reader.failure();
    }
    else if (job.deviceType == 0)
    {
        CReceiverLogImport reader(m_context);
        read = reader.readReceiverLog(&ids, job.raceType, &duplicates);
        failure = reader.failure();
    }
    std::vector<int> numbers;
    // Kept parallel to ids, so index i means the same session in both lists: the store and the
    // analyser take the number, the caller gets the text back.
    for (const CString& text : ids)
        numbers.push_back(static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)));
    if (!read)
    {
        // What phase 1 stored before it stopped was never set up.
        writer.removeUnfinished(numbers);
        CLapTimerLogImport::removeReadLogFolder();
        if (failure.failed && m_reportFailure)
            m_reportFailure(failure);
        return {};
    }

    m_lastSessionId = 0;
    m_context.progressIndex = 0;
    m_progressTotal = static_cast<int>(ids.size());
    std::vector<CString> finished;
    int lastFinished = 0;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const int id = numbers[i];
        m_lastSessionId = id;
        CString header;
        // The header list may be shorter than ids; a session without an entry goes on with an
        // empty path.
        if (hasDeviceHeader(job.deviceType) && i < headers.size())
            header = headers[i];
        // Stays true for a session that setUpSession declines: going without analysis is not a
        // failure, and the session is finished like the others.
        bool stored = true;
        if (setUpSession(job, id, header))
        {
            // The timer shows the analysing text from the first analysis on.
            m_context.importPhase = 2;
            stored = m_analyser.analyseImportedSession(id);
        }
        if (!writer.finish(id, stored))
        {
            // The range starts behind the session that just failed. With ids 10, 11 and 12 and a
            // failure at 11, this removes 12, the last session goes back to 10, and 10 alone is
            // returned.
            writer.removeUnfinished(
                std::vector<int>(numbers.begin() + static_cast<std::ptrdiff_t>(i) + 1, numbers.end()));
            m_lastSessionId = lastFinished;
            failure = writer.failure();
            break;
        }
        finished.push_back(ids[i]);
        lastFinished = id;
        ++m_context.progressIndex;
    }

    CLapTimerLogImport::removeReadLogFolder();
    if (failure.failed)
    {
        if (m_reportFailure)
            m_reportFailure(failure);
    }
    else if (duplicates > 0 && m_reportDuplicates)
    {
        m_reportDuplicates(duplicates);
    }
    return finished;
}

// Chooses by race type first and by device type second. False means there is nothing to analyse,
// not that something failed; importDeviceLogs finishes the session either way.
bool CDeviceImportDriver::setUpSession(const DeviceImportJob_S& job, int sessId, const CString& headerPath)
{
    const int type = job.deviceType;
    switch (job.raceType)
    {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Without a set-up object, or for device types 0, 3 and 5, this stays true and the search
        // by position decides alone.
        bool needsTrack = true;
        if (m_pSetup && hasDeviceHeader(type))
            needsTrack = m_pSetup->setupCircuitSession(type, sessId, headerPath);
        if (!needsTrack || CNearestTrack::assignNearestTrack(sessId) != CNearestTrack::NEAREST_NONE)
            return true;
        // No track anywhere near: nothing to time the laps against.
        CSessListDb* sessions = CSessListDb::getInstance();
        SessList_S row;
        if (sessions)
            sessions->querySessionById(sessId, &row);
        // A row with a positive mapId or a non-empty sName leaves the current gates alone.
        if (row.mapId <= 0 && row.sName.IsEmpty() && m_clearTrackBeacons)
            m_clearTrackBeacons();
        return false;
    }
    case 4:
        // The serial receiver and the data logger carry no drag conditions to analyse by.
        if (type == 0 || type == 3)
            return false;
        if (m_pSetup && hasDeviceHeader(type))
            m_pSetup->setupDragSession(type, sessId, headerPath);
        return true;
    case 5:
        if (CSessListDb* sessions = CSessListDb::getInstance())
            sessions->changeRaceType(5, sessId);
        return false;
    default:
        if (m_pSetup && type == 2)
            m_pSetup->saveRallyBeacons(sessId, headerPath);
        return true;
    }
}
