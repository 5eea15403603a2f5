#pragma once
// Sessions, or chosen laps of sessions, as a KML 2.0 document: one coloured line per lap in a
// folder "Tracks" and, on request, a folder of point placemarks per lap with the time and speed
// of every point. Progress goes to an int that another thread may poll (the Google Earth view
// waits on it): it ends at 100 once the file is in place, or at -1 when nothing was written.

#include "ExportResult.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <string>
#include <vector>

struct KmlLap_S
{
    const WayPoint_S* points = nullptr; // not owned
    int count = 0;
    int timezone = 0; // minutes east of UTC, of the lap's session
};

class CKmlWriter
{
public:
    explicit CKmlWriter(bool wayPoints);
    // A null pointer leaves the previous one.
    void setProgressOutput(std::atomic<int>* progress)
    {
        if (progress)
            m_pProgress = progress;
    }
    // One entry per lap, numbered 1, 2, ... in this order. Not owned.
    void setData(const std::vector<KmlLap_S>* laps) { m_pLaps = laps; }
    // Writes the document to path (replaced only when all of it was written); progress ends at
    // 100 on success and -1 on failure.
    ExportResult_S writeBodyAndClose(const CString& path);

    static const char* lapStyleName(int lapIndex);

private:
    void report(int value);

    bool m_bWayPoints;
    std::atomic<int>* m_pProgress = nullptr;
    const std::vector<KmlLap_S>* m_pLaps = nullptr;
};

// sessionIds: one entry per lap to write (ids may repeat). lapNumbers: null or empty to write
// whole sessions, else entry i is the id of the lap of sessionIds[i]; a lap id its session does
// not have is skipped. progress may be null.
ExportResult_S exportSessionKml(const CString& path, bool wayPoints, const std::vector<CString>* sessionIds,
                                const std::vector<CString>* lapNumbers, std::atomic<int>* progress);
