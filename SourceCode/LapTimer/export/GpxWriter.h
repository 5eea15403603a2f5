#pragma once
// The points of one or more sessions as one GPX 1.1 document: a single track named "session"
// with one segment per session that has points; each point's speed (m/s) in its track-point
// extension (version 2), where GPX 1.1 readers look for it.

#include "ExportResult.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

class CGpxWriter
{
public:
    // The document head is stamped with the time of construction.
    CGpxWriter();
    // One entry per listed session, in list order; a session without points adds no segment.
    // Not owned.
    void setSessions(const std::vector<std::vector<WayPoint_S>>* sessions) { m_pSessions = sessions; }
    // Writes the whole document to path (replaced only when all of it was written).
    ExportResult_S writeTrackAndClose(const CString& path);

    // One track point, five lines.
    static void appendTrackPoint(std::string& out, const WayPoint_S& p);

private:
    std::string m_head;
    const std::vector<std::vector<WayPoint_S>>* m_pSessions = nullptr;
};

ExportResult_S exportSessionGpx(const CString& path, const std::vector<CString>* sessionIds);
