#pragma once
// The simulated logger as the device windows reach it: the usual model, speaking the whole
// catalogue, on the port the program's settings name. Apart from SimLogger.cpp, which is also
// built into programs without the settings layer.

#include "GpsDevice.h"
#include "support/SimLogger.h"

#include <string>

class CDeviceInfo;

namespace testenv
{
// Gives `sim` the identity of `model` and the whole catalogue, and sets the settings to use its
// port without scanning.
void plugSimLogger(CSimLogger& sim, const std::string& model = "DJ-K2700NV");
// The logger's configuration read over its port as the program reads it, on the clock: 0, or
// the error.
int readSimLoggerConfig(CSimLogger& sim, CDeviceInfo& info, devClock_V& clock);

// For its life, the process's serial commands (CGPSCmdObj, and the windows that take their
// parts) and its serial logger link hand their devices the clock; what they had comes back at
// the end.
class CSerialClockScope
{
public:
    explicit CSerialClockScope(devClock_V& clock);
    ~CSerialClockScope();
    CSerialClockScope(const CSerialClockScope&) = delete;
    CSerialClockScope& operator=(const CSerialClockScope&) = delete;

private:
    GpsDeviceParts_S m_commands;
    GpsDeviceParts_S m_link;
};
} // namespace testenv
