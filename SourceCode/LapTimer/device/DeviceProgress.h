#pragma once
// How a device operation reports progress to its caller: percent and the percent the current
// step ends at, and a callback that answers false to ask the operation to stop.

// percent, the caller's user value, a progress code (101 to 114), then the code's arguments:
// 105 the port number, 112 two numbers, 104 a track number, 110 a narrow text.
using DeviceProgressFn = bool (*)(int percent, void* user, int code, ...);

struct DeviceProgress_S
{
    int percent = 0;
    int end = 100;
    DeviceProgressFn callback = nullptr;
    void* user = nullptr;

    // Both clamp percent to 0..100 and end to percent..100.
    void init(DeviceProgressFn fn, void* userValue, int startPercent, int endPercent);
    void setRange(int startPercent, int endPercent);
};
