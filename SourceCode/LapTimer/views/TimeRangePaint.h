#pragma once
// Paints the two-thumb time-range slider (device/SliderRange) on a drawing surface: the grey
// channel, the kept range in green, the start (green) and finish (blue) thumbs with their
// date-time labels, and the two legends with the places of their step buttons.

#include "ChartCanvas.h"
#include "SliderRange.h"

#include <cstdint>
#include <vector>

struct TimeRangeRect_S
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // Strictly inside, as the hit tests ask.
    bool contains(int px, int py) const { return px > x && px < x + w && py > y && py < y + h; }
    // On or inside the edges.
    bool covers(int px, int py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct TimeRangePoint_S
{
    int64_t utcSeconds = 0;
    int milliseconds = 0;
};

// What a paint leaves for the mouse: the thumbs and the four step buttons (start back, start
// forward, finish back, finish forward). hasPoints false: only the channel was drawn.
struct TimeRangeLayout_S
{
    bool hasPoints = false;
    TimeRangeRect_S startThumb;
    TimeRangeRect_S finishThumb;
    TimeRangeRect_S buttons[4];
};

// The legends of the two thumbs: " Start " and " Finish " with a blank on each side, the words being
// the string tables' 662 and 663 in the display language.
struct TimeRangeLegends_S
{
    CString start;
    CString finish;
};
TimeRangeLegends_S timeRangeLegends();

// Lays the range out on the client size (correcting its thumbs) and paints it.
TimeRangeLayout_S paintTimeRange(ChartCanvas_V& canvas, CSliderRange& range,
                                 const std::vector<TimeRangePoint_S>& points, int64_t offsetSeconds, int width,
                                 int height, const TimeRangeLegends_S& legends);
