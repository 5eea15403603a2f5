#pragma once
// A rally session's analysis file as the roadbook reads it: its gates and lap 1's splits with
// cumulative distances, written through the real analysis store.

#include "Beacon.h"
#include "LapRecords.h"
#include "SessAnaDb.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <vector>

namespace testenv
{
inline Beacon_S roadbookGate(int type, double lat, double lon, double heading)
{
    Beacon_S b{};
    b.type = type;
    b.lat = lat;
    b.lon = lon;
    b.heading = heading;
    b.width = 30;
    return b;
}

// Replaces sana_<sessId>.db of the workspace with these gates and lap-1 splits.
inline void writeRoadbookAnalysis(int sessId, const std::vector<Beacon_S>& gates,
                                  const std::vector<double>& cumulativeKm)
{
    {
        CSessAnaDb probe(sessId, 0);
        std::error_code ec;
        std::filesystem::remove(plat::wideToUtf8(probe.getPath().str()), ec);
    }
    CSessAnaDb db(sessId, 0);
    if (!gates.empty())
        db.insertBeacons(gates.data(), static_cast<int>(gates.size()));
    for (size_t i = 0; i < cumulativeKm.size(); ++i)
    {
        SplitRecord_S s{};
        s.id = static_cast<int32_t>(i + 1);
        s.lap_id = 1;
        s.distance = cumulativeKm[i];
        s.duration = 10.0 * static_cast<double>(i + 1);
        db.insertSplit(s, 0);
    }
}
} // namespace testenv
