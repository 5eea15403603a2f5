/*
 * Connects the client and reads the device in a fixed order: the information strings come first
 * because they supply the firmware version and decide whether the name is queried, and the two
 * session lists follow.
 */
#include "WifiDeviceSnapshot.h"

#include "TcpSocketConnect.h"
#include "WifiPageRules.h"

bool retrieveWifiDevice(CTcpSocketConnect& client, WifiDeviceSnapshot_S& out)
{
    if (client.socketConnect() != 1)
        return false;
    WifiDeviceSnapshot_S snapshot;
    // A device that answers none of it is not taken for an empty one.
    client.queryDevInfo(snapshot.info);
    if (snapshot.info.empty())
        return false;
    client.setFirmwareVersion(CWifiPageRules::infoString(snapshot.info, kWifiInfoFirmware));
    if (CWifiPageRules::passesNameGate(snapshot.info))
        snapshot.name = client.queryDevName();
    for (int kind : {0, 1})
    {
        if (!client.querySessionList(kind, snapshot.names[kind], &snapshot.summaries[kind]))
            return false;
    }
    // Assigned only at the end, so no earlier return leaves a half-filled result.
    out = std::move(snapshot);
    return true;
}
