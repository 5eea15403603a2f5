#pragma once
// What the WiFi device window reads from a logger once it has joined its network: the
// information strings, the name (only past the name gate) and the drag and circuit session
// lists. Read on the window's link worker into a value the window takes on the GUI thread
// after joining that worker.

#include "Platform/mfc/CString.h"

#include <vector>

class CTcpSocketConnect;

struct WifiDeviceSnapshot_S
{
    std::vector<CString> info;
    CString name;
    // By race kind: 0 drag, 1 circuit.
    std::vector<CString> names[2];
    std::vector<CString> summaries[2];
};

// Connects the client and reads the device into out; false (out untouched) when the connect,
// the information query or a session list failed. The client keeps the device's firmware version, which picks its download form.
bool retrieveWifiDevice(CTcpSocketConnect& client, WifiDeviceSnapshot_S& out);
