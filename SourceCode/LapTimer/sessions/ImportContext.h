#pragma once
// The frame's fields that a device import reads and writes, gathered so the import can run on
// its own thread while the frame's timer polls the progress.

#include "LogDownloader.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <vector>

struct ImportContext
{
    // What the import runs on, set before the import thread starts (the read command or the
    // WiFi entry) and only read while it runs.
    std::atomic<int> readDeviceType{-1};
    std::atomic<int> lastRaceType{0};
    // Parallel lists: entry i of each belongs to one log file.
    std::vector<CString> readLogFiles;
    std::vector<CString> readDrivers;
    std::vector<CString> readDescs;
    // Root folder of the storage the logs were read from, copied when the import started (the
    // device may go or change meanwhile); empty for logs that came over WiFi, which then have
    // no device files to read.
    CString readDeviceRoot;
    // 0 no import running, 1 reading logs, 2 analysing; set by the import thread only (a
    // re-analysis, a batch worker's too, leaves it alone).
    std::atomic<int> importPhase{0};
    // Log files read in phase 1 (every file counts, imported, duplicate or empty); polled by the
    // frame's timer on the GUI thread.
    std::atomic<int> progressIndex{0};
    // Driver name and description typed for a receiver import; they apply to every session of
    // the download.
    CString readDriver;
    CString readDesc;
    // The receiver's link; null when there is none (the receiver import then fails).
    logDownloader_V* downloader = nullptr;
    // Where download progress goes (the shared progress bar and status text); may be empty.
    LogDownloadProgress_F downloadProgress;
};
