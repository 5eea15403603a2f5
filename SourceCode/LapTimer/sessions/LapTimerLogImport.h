#pragma once
// Phase 1 of the device import for the lap timers that keep each session as a binary log file
// (device types 1 to 5): each chosen log becomes one row of the session list with its own point
// file, unless the same session is already stored.

#include "ImportContext.h"
#include "ImportedSessionWriter.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CLapTimerLogImport
{
public:
    explicit CLapTimerLogImport(ImportContext& context) : m_context(context) {}

    // files, drivers and descs are parallel (entry i of each belongs to one session); outIds gets
    // the new ids as "%d" and outHeaderPaths the header path of each, in step; duplicates the
    // number of logs dropped as already stored. Each session is stored whole or not at all, and
    // stays marked unfinished (see CImportedSessionWriter) until phase 2 has done with it. False
    // when an array is missing, files is empty, there is no session list, the device type has no
    // log converter, or a session could not be stored (failure() says which and why; the
    // sessions stored before it are in outIds, still marked).
    bool readLog(const std::vector<CString>* files, const std::vector<CString>* drivers,
                 const std::vector<CString>* descs, std::vector<CString>* outIds,
                 std::vector<CString>* outHeaderPaths, int raceType, int deviceType, int* duplicates);

    // Empties and removes the workspace's read-log folder; failures are ignored.
    static void removeReadLogFolder();
    // The nearest official track for the session (see CNearestTrack).
    static bool assignNearestOfficialTrack(int sessId);

    // The log converter kind of a device type; -1 for a type without one.
    static int converterKindOf(int deviceType);

    const ImportFailure_S& failure() const { return m_failure; }

private:
    ImportContext& m_context;
    ImportFailure_S m_failure;
};
