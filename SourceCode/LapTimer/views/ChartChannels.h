#pragma once
// The quantities the curve chart can show in a row: titles and unit labels, the factor by which
// each is stored as an integer, the y-scale search over each channel's candidate grid steps, the
// x-axis tick tables and the texts of the axis labels.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

enum ChartChannel_E : int
{
    CHANNEL_SPEED = 1,
    CHANNEL_ALTITUDE = 2,
    CHANNEL_DISTANCE = 3,
    CHANNEL_TIME = 4,
    CHANNEL_ACCEL = 5,
    CHANNEL_SPEED_DIFF = 12,
    CHANNEL_TIME_DIFF = 13,
};

// One row's axis settings as the configuration dialog edits them (display units).
struct ChartRowCfg_S
{
    int32_t fixedMin = 0; // nonzero: minimum (and a given step) fixed
    double max = 0;       // 0 = automatic
    double min = 0;
    double step = 0; // 0 = automatic
};

// A row's y axis: value at its bottom, grid step and count of grid intervals, stored units.
struct ChartScale_S
{
    int64_t base = 0;
    int64_t step = 1;
    int count = 1;
};

class CChartChannels
{
public:
    static bool isKnown(int channel);
    // "Spd. (km/h)"; "Time" alone; "undefined!!" for an unknown id.
    static CString title(int channel, int64_t unit);
    static int scale(int channel);
    static const std::vector<int64_t>& candidates(int channel);
    // min and max are the row's range in stored units (max already fixed by the settings).
    static ChartScale_S findScale(int channel, int64_t min, int64_t max, const ChartRowCfg_S& cfg);
    // Texts of the row's grid lines from the bottom, at most 10.
    static std::vector<CString> labels(int channel, const ChartScale_S& s);
    // The first tick table entry above total x 60 / plot width; current when none is.
    static int64_t tickStep(bool timeBased, int64_t total, int plotWidth, int64_t current);
};

// Elapsed time "mm:ss" or "hh:mm:ss", with fraction a point and `digits` fraction digits.
CString formatElapsedMs(int ms, bool fraction, int digits);
