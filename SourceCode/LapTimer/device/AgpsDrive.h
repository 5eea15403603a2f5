#pragma once
// Assisted-GPS data of the connected device without a window: the validity a lap timer keeps in
// the "AGPS:" line of CONFIG/Device.sys (GPS week and seconds, valid for seven days), the three
// texts the dialog shows for a window, the file each model fetches, the web service's "fresh
// data" answer, and the download that puts the file in place.
//
// Times are UTC throughout: the GPS epoch is 1980-01-06 00:00 UTC, and the window is shown in UTC
// against the current UTC time, so a zone's daylight saving never moves it.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AgpsValidity_S
{
    bool valid = false;
    int64_t startUtc = 0;
    int64_t endUtc = 0;
};

constexpr int64_t kAgpsValiditySeconds = 604800;

// UTC seconds of a GPS week and the seconds into it.
int64_t gpsWeekToUtc(int64_t week, int64_t seconds);

// The window of the first line holding "AGPS:". False when no line holds it (the device keeps
// no such data); "0000,000000" reads as no data (valid false). An unreadable number counts as 0.
bool readAgpsLine(const std::vector<CString>& lines, AgpsValidity_S& out);

struct AgpsLabels_S
{
    CString start; // "Start Time: 2024/2/4 00:00", or "Start Time: --"
    CString end;
    CString state; // "No AGPS Data", "AGPS Data Expired!" or "Expired in 1 day 0 hour"
    int stateString = 0;
};
// Remaining time in whole days and hours rounded down; an end at or before now has expired.
AgpsLabels_S agpsLabels(const AgpsValidity_S& window, int64_t nowUtc);

// "a.b.c" as a × 10000 + b × 100 + c: "1.05.08" 10508, "1.5" 10500, "88" 8800.
int firmwareVersionNumber(const CString& version);

struct AgpsDownload_S
{
    std::string fileName; // "MTK7d.EPO" or "mgaoffline.ubx"; empty for the serial loggers
    std::string source;   // path on the download storage
    bool onlyWhenFresh = false;
};
// The model table; the model name is compared exactly.
AgpsDownload_S agpsDownloadFor(const CString& model, int firmware);

// True when the status answer parses as JSON and its "b7dEpoAlive" reads as a non-zero integer.
bool agpsDataFresh(const std::string& answer);

// What the download needs from outside: the status query (true with the answer body when the
// request completed), the file fetch to a path that must not exist yet (true when the whole file
// arrived), the clock, and the serial update for the models without a file of their own.
struct AgpsDownloadServices_S
{
    std::function<bool(std::string& answer)> queryStatus;
    std::function<bool(const std::string& url, const std::string& localPath)> fetch;
    std::function<int64_t()> now;
    std::function<void()> updateSerial;
    std::string storageBase; // the download storage, e.g. "https://host/"
};

// The web service's status query and the download storage, with certificate checks on; the
// clock is the system's. updateSerial is left to the caller.
AgpsDownloadServices_S webAgpsServices();

// The "Config device..." download for the connected device. Old EPO and UBX files in dest are
// deleted, as the device must not load stale data, except the one being fetched: that is
// replaced only by a complete new file. dest is the drive root ending with '/'; empty (a serial
// logger) touches no file.
void downloadAgpsForDevice(const CString& firmware, const CString& model, const CString& dest,
                           const AgpsDownloadServices_S& services);
// Fetches one file of the storage into target through a temporary name; the old target is
// replaced only by a complete file. False when nothing new was put in place.
bool fetchAgpsInto(const AgpsDownloadServices_S& services, const std::string& source,
                   const std::string& target, bool cacheDefeat);
