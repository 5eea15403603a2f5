/*
 * Routes the import's set-up calls to the circuit, drag or rally code for the device type. The
 * circuit and rally helpers are members that live as long as this object, while the drag set-ups
 * are static calls.
 */
#include "DeviceSessionSetup.h"

#include "DragSessionSetup.h"
#include "TrackBeaconFiles.h"

namespace
{
enum DeviceType_E
{
    DEVICE_K3100 = 1,
    DEVICE_K3100P = 2,
    DEVICE_5200RR = 4,
};
} // namespace

CDeviceSessionSetup::CDeviceSessionSetup(const ImportContext& context, CTrackBeaconFiles& files)
    : m_circuit(context, files), m_rally(context, files.getDataFolder())
{}

bool CDeviceSessionSetup::setupCircuitSession(int deviceType, int sessId, const CString& headerPath)
{
    switch (deviceType)
    {
    case DEVICE_K3100:
        return m_circuit.setupCircuitSessionK3100(sessId, headerPath);
    case DEVICE_K3100P:
        return m_circuit.setupCircuitSessionK3100P(sessId, headerPath);
    case DEVICE_5200RR:
        return m_circuit.setupCircuitSession5200RR(sessId, headerPath);
    default:
        // True sends the import driver on to its search for the nearest track; false would tell it
        // that the session already has one.
        return true;
    }
}

void CDeviceSessionSetup::setupDragSession(int deviceType, int sessId, const CString& headerPath)
{
    switch (deviceType)
    {
    case DEVICE_K3100:
        CDragSessionSetup::setupDragSessionK3100(sessId, headerPath);
        break;
    case DEVICE_K3100P:
        CDragSessionSetup::setupDragSessionK3100P(sessId, headerPath);
        break;
    case DEVICE_5200RR:
        CDragSessionSetup::setupDragSession5200RR(sessId, headerPath);
        break;
    default:
        break;
    }
}

void CDeviceSessionSetup::saveRallyBeacons(int sessId, const CString& headerPath)
{
    // The type is not tested here, because the import driver makes this call for type 2 alone.
    m_rally.saveRallyBeacons(sessId, headerPath);
}
