#pragma once
// Phase 1 of the device import for the serial GPS receiver (device type 0): its whole log
// memory is downloaded and cut into sessions wherever two consecutive points lie more than the
// separate-track gap apart (or the time steps back); sessions already stored are dropped.

#include "ImportContext.h"
#include "ImportedSessionWriter.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CLogPointList;

class CReceiverLogImport
{
public:
    static constexpr const wchar_t* kModelName = L"WN-K2700MZ";

    explicit CReceiverLogImport(ImportContext& context) : m_context(context) {}

    // outIds gets the new session ids as "%d" in memory order, each stored whole and still marked
    // unfinished (see CImportedSessionWriter); duplicates the sessions dropped. False without a
    // session list, an output, a downloader, or when the download fails (then nothing was
    // stored), or when a session could not be stored (failure() says which and why; the
    // sessions before it are in outIds); true otherwise, also when nothing was stored.
    bool readReceiverLog(std::vector<CString>* outIds, int raceType, int* duplicates);

    // The runs of consecutive points between the cuts, as [first, last) index pairs. A cut falls
    // between two points whose time difference, unsigned in 100-ns units, exceeds gapUnits.
    static std::vector<std::pair<int, int>> cutRuns(CLogPointList& points, uint64_t gapUnits);

    const ImportFailure_S& failure() const { return m_failure; }

private:
    // False when the run could not be stored.
    bool storeRun(CImportedSessionWriter& writer, CLogPointList& points, int first, int last, int raceType,
                  int timezone, int unit, std::vector<CString>* outIds, int* duplicates);

    ImportContext& m_context;
    ImportFailure_S m_failure;
};
