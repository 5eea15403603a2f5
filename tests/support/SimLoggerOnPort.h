#pragma once
// The simulated logger as the device windows reach it: the usual model, speaking the whole
// catalogue, on the port the program's settings name. Apart from SimLogger.cpp, which is also
// built into programs without the settings layer.

#include "support/SimLogger.h"

#include <string>

class CDeviceInfo;

namespace testenv
{
// Gives `sim` the identity of `model` and the whole catalogue, and sets the settings to use its
// port without scanning.
void plugSimLogger(CSimLogger& sim, const std::string& model = "DJ-K2700NV");
// The logger's configuration read over its port as the program reads it: 0, or the error.
int readSimLoggerConfig(CSimLogger& sim, CDeviceInfo& info);
} // namespace testenv
