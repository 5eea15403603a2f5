#pragma once
// The beacon sets the track import left in <data>/TrackMap/MyBeacon: a descriptor "<stem>.txt"
// whose lines are "name", the set's name, "trackMapName", the track-map name, beside the gates
// in "<stem>.bcn". A user track and its set share the name, so renaming or deleting the track
// carries the set along.

#include "Platform/mfc/CString.h"

struct MyBeaconSet_S
{
    CString txtPath;
    CString name;
    CString trackMapName; // empty when the descriptor has no "trackMapName" line
};

class CMyBeaconSets
{
public:
    explicit CMyBeaconSets(const CString& dataFolder);

    CString folder() const;
    // The first descriptor, in name order, whose first line is "name" and whose set name is
    // exactly `name`; descriptors that do not open or do not start with "name" are skipped.
    bool find(const CString& name, MyBeaconSet_S* out) const;
    // Gives the first set named `oldName` the name `newName`, keeping its track-map name. The
    // descriptor is written beside itself and renamed over it, so a failed write leaves the old
    // one whole. False when no set has the name or the descriptor could not be replaced.
    [[nodiscard]] bool rename(const CString& oldName, const CString& newName) const;
    // The same for a set found before.
    [[nodiscard]] bool rename(const MyBeaconSet_S& set, const CString& newName) const;
    // Deletes the descriptor and then the gate file of the first set named `name`; false without
    // one, or when the descriptor stays (a gate file without its descriptor is never read).
    [[nodiscard]] bool remove(const CString& name) const;

private:
    CString m_strDataFolder;
};
