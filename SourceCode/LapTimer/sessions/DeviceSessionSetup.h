#pragma once
// The set-ups of the import's second phase behind one face, chosen by the device type the
// import runs on: the circuit and drag set-ups of the three lap timers that write session
// header files (types 1, 2 and 4) and the rally gates of the one that times rally stages
// (type 2). Other device types have no set-up.

#include "CircuitSessionSetup.h"
#include "DeviceImportDriver.h"
#include "ImportContext.h"
#include "RallyBeacons.h"

#include "Platform/mfc/CString.h"

class CTrackBeaconFiles;

class CDeviceSessionSetup : public sessionSetup_V
{
public:
    // Device files are read below context.readDeviceRoot as it is when each call runs.
    CDeviceSessionSetup(const ImportContext& context, CTrackBeaconFiles& files);

    // True when the session still needs a track (also for a device type without a set-up).
    bool setupCircuitSession(int deviceType, int sessId, const CString& headerPath) override;
    void setupDragSession(int deviceType, int sessId, const CString& headerPath) override;
    // Device type 2 only; the caller checks the type.
    void saveRallyBeacons(int sessId, const CString& headerPath) override;

    CRallyBeacons& rallyBeacons() { return m_rally; }

private:
    CCircuitSessionSetup m_circuit;
    CRallyBeacons m_rally;
};
