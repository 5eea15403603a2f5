#pragma once
// The serial receiver's log download as the import sees it: the whole log memory read into a
// point list, progress reported by code. The serial link implements it; tests hand in points.

#include <functional>
#include <string>
#include <vector>

class CLogPointList;

// One progress report of a serial operation: the percent, the code (101 to 114) that selects
// the status text, and the values of that text (numbers, or for code 110 a narrow text).
struct LogDownloadProgress_S
{
    int percent = 0;
    int code = 0;
    std::vector<long long> values;
    std::string text;
};

// Returns true when the code was known (the text shown).
using LogDownloadProgress_F = std::function<bool(const LogDownloadProgress_S& report)>;

class logDownloader_V
{
public:
    virtual ~logDownloader_V() = default;
    // Appends every point of the log memory to `points`, in memory order, reporting through
    // `progress` (may be empty). 0 on success, a device result code otherwise.
    virtual int downloadLog(CLogPointList* points, const LogDownloadProgress_F& progress) = 0;
};
