#pragma once
// Per WiFi logger model, the versions of its firmware parts and of the device track maps last
// downloaded, in table WiFiModelVer of local_env.db. Every operation opens its own connection.

#include "Platform/mfc/CString.h"
#include "LocalEnvStore.h"

#include <mutex>

struct WiFiModelVer_S
{
    int id = 0;
    int font = 0;
    CString model;
    CString bl;
    CString ap;
    CString track; // the same in every row
};

class CWiFiModelVerDb : public CLocalEnvStore
{
public:
    static CWiFiModelVerDb* getInstance();

    bool insertModelVersion(const WiFiModelVer_S* version);
    // Every row's track-map version.
    bool setTrackVersion(const CString& track);
    bool updateFirmwareVersions(const CString& model, const CString& bl, const CString& ap, int font);
    // False, leaving the record unchanged, when the model has no row.
    bool queryModelVersion(const CString& model, WiFiModelVer_S* out);

private:
    CWiFiModelVerDb();
};
