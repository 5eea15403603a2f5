#pragma once
// The records of a MediaTek log in reading order, with their CSV form, the motion marking
// pass and the pipe-separated track form built on it.

#include "LogContent.h"
#include "MtkLogRecord.h"

#include <string>
#include <vector>

class CMtkLogRecordList
{
public:
    static constexpr size_t kGrowBy = 8192;
    // A moving record more than this after the previous one starts a new track.
    static constexpr int64_t kTrackBreakSeconds = 900;

    CMtkLogRecordList();

    MtkLogRecord_S& add(const MtkLogRecord_S& record);
    // The record at index; the first one for an index out of range (a zeroed record when empty).
    MtkLogRecord_S& at(int index);
    int getCount() const { return static_cast<int>(m_records.size()); }
    size_t getCapacity() const { return m_records.capacity(); }
    void clear() { m_records.clear(); }

    // Header and one row per record for the fields of `content`; local times are UTC moved by
    // offsetMinutes. Records with the skip flag are left out when leaveOutSkipped is set.
    std::string csvText(const LogContent_S& content, int offsetMinutes, bool leaveOutSkipped) const;
    bool writeCsv(const std::wstring& path, const LogContent_S& content, int offsetMinutes,
                  bool leaveOutSkipped) const;

    // Sets each record's record reason to moving (2) or stopped (1); records without a fix or
    // faster than 200 km/h are left alone. Short or slow moving runs become stopped.
    void markMotion();
    // Moving records as pipe-separated tracks; run markMotion first.
    std::string pipeText() const;
    bool writePipe(const std::wstring& path) const;

private:
    std::vector<MtkLogRecord_S> m_records;
    MtkLogRecord_S m_empty;
};
