#pragma once
// Reference points the user places on the map trace, in table RefBeacon of local_env.db. Every
// operation opens its own connection, so the threads sharing the store never share one.

#include "Beacon.h"
#include "Platform/mfc/CString.h"
#include "LocalEnvStore.h"

#include <mutex>

struct RefBeaconEntry_S
{
    int id = 0;
    Beacon_S beacon{}; // the name is never read back
};

class CRefBeaconDb : public CLocalEnvStore
{
public:
    static CRefBeaconDb* getInstance();

    // Exact equality of both doubles.
    bool existsBeaconAt(double lat, double lon);
    // Accepts duplicates: callers test existsBeaconAt first.
    bool insertBeacon(const Beacon_S* beacon);
    bool deleteBeacon(int id);
    bool updateBeaconPosition(int id, double lat, double lon);

    // box: top latitude, left longitude, bottom latitude, right longitude (the screen's corners);
    // only points strictly inside count.
    int countBeaconsInBox(const double box[4]);
    // Writes at most maxCount entries and returns how many.
    int queryBeaconsInBox(const double box[4], RefBeaconEntry_S* out, int maxCount);

private:
    CRefBeaconDb();
};
