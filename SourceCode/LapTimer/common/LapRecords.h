#pragma once
// The records that flow into and out of the lap engines. They are plain aggregates: zero-filled on
// creation ({}), copied whole and handed to the result callbacks by value. The analysis database
// stores lap and split rows in exactly this field order.
//
// Units: degrees (WGS-84), seconds, kilometres, km/h, g, degrees clockwise from north; drag
// conditions give distances in metres.

#include <cstdint>

// One GPS sample as the engines are fed it.
struct GpsLogPoint_S
{
    int64_t index; // way-point id in the session store; results refer to samples by it
    double lat;    // track map offset already added by the host
    double lon;
    double altitude; // metres; the engines do not read it
    double heading;  // course over ground, degrees
    double speed;    // km/h
    double time;     // UTC seconds plus milliseconds / 1000
    double gx;
    double gy;
    double gz;
    double dist; // km from the previous sample's position; 0 for the first sample
};

// One lap of a circuit or one drag run.
struct LapRecord_S
{
    int32_t id; // from 1
    char name[32];
    int32_t bFailed; // 1 = does not count (too short, a gate missed)
    int64_t start_wp;
    double start_inter_lat;
    double start_inter_lon;
    int64_t finish_wp;
    double finish_inter_lat;
    double finish_inter_lon;
    double duration; // s
    double distance; // km
    double MaxSpd;
    double MinSpd;
    double AvgSpd;
    double MaxG;
    double MinG;
    double AvgG;
};

// One sector, split or Christmas-tree point. A missed gate has finish_wp 0 and finish (0, 0).
struct SplitRecord_S
{
    int32_t id; // within its lap, from 1
    int32_t lap_id;
    char name[32];
    int32_t bFailed;
    int64_t start_wp;
    double start_inter_lat;
    double start_inter_lon;
    int64_t finish_wp;
    double finish_inter_lat;
    double finish_inter_lon;
    double duration;
    double distance;
    double MaxSpd; // the circuit engine puts the speed at the gate here
    double MinSpd;
    double AvgSpd;
    double MaxG;
    double MinG;
    double AvgG;
};

// One drag-run condition.
struct DragCondition_S
{
    int32_t type;  // 0 speed range, 1 distance, 2 speed up and back down, 3 quarter mile
    int32_t unit;  // 0 metric, 1 imperial
    char name[32]; // zero-terminated 8-bit display name
    double v1;
    double v2;
    double v3;
};
