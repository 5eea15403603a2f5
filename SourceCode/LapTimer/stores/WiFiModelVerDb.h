#pragma once
// Per WiFi logger model, the versions of its firmware parts and of the device track maps last
// downloaded, in table WiFiModelVer of local_env.db. Every operation opens its own connection.

#include "Platform/mfc/CString.h"
#include "StoreFile.h"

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

class CWiFiModelVerDb
{
public:
    static CWiFiModelVerDb* getInstance();
    // Points the store at local_env.db in another folder and creates the table there.
    void reRoot(const CString& folder);

    bool insertModelVersion(const WiFiModelVer_S* version);
    // Every row's track-map version.
    bool setTrackVersion(const CString& track);
    bool updateFirmwareVersions(const CString& model, const CString& bl, const CString& ap, int font);
    // False, leaving the record unchanged, when the model has no row.
    bool queryModelVersion(const CString& model, WiFiModelVer_S* out);

private:
    CWiFiModelVerDb();
    CSqliteDb openDb();

    CStoreFile m_file{createSql()};
    static const char* createSql();
};
