#include "support/SimLoggerOnPort.h"

#include "DeviceInfo.h"
#include "GPSCmdObj.h"
#include "GpsDevice.h"
#include "RegistrySetting.h"

namespace testenv
{
void plugSimLogger(CSimLogger& sim, const std::string& model)
{
    sim.addIdentity(model);
    sim.enableCatalogue();
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());
}

int readSimLoggerConfig(CSimLogger& sim, CDeviceInfo& info)
{
    return CGpsDevice(CGPSCmdObj::kVendorType, false, sim.portNumber(), nullptr, nullptr)
        .readDeviceConfig(info);
}
} // namespace testenv
