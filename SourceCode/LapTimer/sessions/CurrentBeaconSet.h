#pragma once
// The gates of the current session's track, as the track assignment loaded them last: the
// .bcns lines, their count and the Beacon_S table built from them. One value under a lock:
// readers take a copy, so no thread ever reads a table that another is replacing.
//
// A second lock orders the operations that rebuild the set from the stores (the track
// assignment, saving the gates back to a track): they create and delete tracks, so two must
// not run at once.

#include "Beacon.h"

#include "Platform/mfc/CString.h"

#include <mutex>
#include <vector>

struct BeaconSet_S
{
    std::vector<CString> lines;
    int count = 0;
    std::vector<Beacon_S> beacons;

    void clear()
    {
        lines.clear();
        count = 0;
        beacons.clear();
    }
};

class CCurrentBeaconSet
{
public:
    BeaconSet_S get() const
    {
        std::lock_guard<std::mutex> hold(m_valueLock);
        return m_value;
    }
    void set(const BeaconSet_S& value)
    {
        std::lock_guard<std::mutex> hold(m_valueLock);
        m_value = value;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(m_valueLock);
        m_value.clear();
    }

    // Held for the whole of an operation that rebuilds the set from the stores.
    std::mutex& operationLock() { return m_operationLock; }

private:
    mutable std::mutex m_valueLock;
    BeaconSet_S m_value;
    std::mutex m_operationLock;
};
