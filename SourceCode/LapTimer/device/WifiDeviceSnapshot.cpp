#include "WifiDeviceSnapshot.h"

#include "TcpSocketConnect.h"
#include "WifiPageRules.h"

bool retrieveWifiDevice(CTcpSocketConnect& client, WifiDeviceSnapshot_S& out)
{
    if (client.socketConnect() != 1)
        return false;
    WifiDeviceSnapshot_S snapshot;
    client.queryDevInfo(snapshot.info);
    client.setFirmwareVersion(CWifiPageRules::infoString(snapshot.info, kWifiInfoFirmware));
    if (CWifiPageRules::passesNameGate(snapshot.info))
        snapshot.name = client.queryDevName();
    for (int kind : {0, 1})
        client.querySessionList(kind, snapshot.names[kind], &snapshot.summaries[kind]);
    out = std::move(snapshot);
    return true;
}
