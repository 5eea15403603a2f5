/*
 * Points the serial settings at a simulated logger's port and lends a caller's clock to the parts
 * held by the command singleton and the serial link. The scope saves both sets of parts, replaces
 * only the clock, and writes the saved sets back at its end. The clock must therefore outlive the
 * scope, and nested scopes must end in reverse order.
 */
#include "support/SimLoggerOnPort.h"

#include "DeviceInfo.h"
#include "GPSCmdObj.h"
#include "GpsDevice.h"
#include "RegistrySetting.h"
#include "SerialLoggerLink.h"

namespace testenv
{
void plugSimLogger(CSimLogger& sim, const std::string& model)
{
    sim.addIdentity(model);
    sim.enableCatalogue();
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());
}

int readSimLoggerConfig(CSimLogger& sim, CDeviceInfo& info, devClock_V& clock)
{
    return CGpsDevice(CGPSCmdObj::kVendorType, false, sim.portNumber(), nullptr, nullptr, GpsDeviceParts_S{clock})
        .readDeviceConfig(info);
}

CSerialClockScope::CSerialClockScope(devClock_V& clock)
    : m_commands(CGPSCmdObj::getInstance()->deviceParts()), m_link(serialLoggerLink().deviceParts())
{
    GpsDeviceParts_S commands = m_commands;
    commands.clock = &clock;
    CGPSCmdObj::getInstance()->setDeviceParts(commands);
    GpsDeviceParts_S link = m_link;
    link.clock = &clock;
    serialLoggerLink().setDeviceParts(link);
}

CSerialClockScope::~CSerialClockScope()
{
    CGPSCmdObj::getInstance()->setDeviceParts(m_commands);
    serialLoggerLink().setDeviceParts(m_link);
}
} // namespace testenv
