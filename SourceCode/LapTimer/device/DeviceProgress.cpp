/*
 * Sets a step's percent range; the end is clamped against the already clamped start, so 120..50
 * becomes 100..100.
 */
#include "DeviceProgress.h"

#include <algorithm>

void DeviceProgress_S::init(DeviceProgressFn fn, void* userValue, int startPercent, int endPercent)
{
    callback = fn;
    user = userValue;
    setRange(startPercent, endPercent);
}

void DeviceProgress_S::setRange(int startPercent, int endPercent)
{
    percent = std::clamp(startPercent, 0, 100);
    end = std::clamp(endPercent, percent, 100);
}
