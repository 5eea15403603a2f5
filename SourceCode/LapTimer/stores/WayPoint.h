#pragma once
// One stored GPS point of a session: a row of the WayPoints table of the session's point file,
// fields in column order. Plain data, copied by value.

#include <cstdint>

struct WayPoint_S
{
    int32_t id;      // point number within the session, from 1 in log order
    char rcr[2];     // one-character record code and its terminating zero
    int32_t time;    // UTC seconds since 1970
    int32_t ms;      // milliseconds within that second
    double lat;      // degrees
    double lon;      // degrees
    double altitude; // metres
    double heading;  // course over ground, degrees
    double speed;    // km/h
    double Gx;       // g
    double Gy;
    double Gz;
    double distance; // km since the session's first point
    double AccDec;
    double Inclination;
};
