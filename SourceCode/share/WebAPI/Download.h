#pragma once
// Fetches one address into a file. The bytes go to a temporary name beside the target, which is
// renamed only when the whole file has arrived, so a broken or cancelled transfer never leaves a
// file a later run would take as complete. Same checks and limits as the form posts.

#include "HttpMethod.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Bytes so far and the size the server announced (0 when it did not).
using DownloadProgress_F = std::function<void(int64_t done, int64_t total)>;

struct DownloadOptions_S
{
    // An FTP login, for the one source that serves its file over FTP.
    std::string user;
    std::string password;
    bool allowFtp = false;
    // Public files from addresses the user set (map tiles, a vendor's AGPS file) may come over
    // plain http; whatever the web service names must be https.
    bool allowPlainHttp = false;
    // Authorities to trust instead of the WebCaFile option; empty: that option or the system's.
    std::string caFile;
    // Files go to disk, not memory, so they may be larger than an answer (installers, maps).
    // Below 512 bytes a second for 30 s the transfer has stalled: a trickle ends too.
    HttpLimits_S limits{15, 30, 512, size_t(4) << 30};
    // A limit on the whole transfer in seconds; 0: only those of the limits.
    long timeoutSeconds = 0;
};

// true when the file arrived whole (HTTP status below 400) and was renamed onto `path`; false
// without sending anything for an http:// address unless the options allow it. The
// cancel flag, when given and set, stops the transfer and gives false. An existing target is
// replaced only by a complete file.
bool downloadToFile(const std::wstring& address, const std::wstring& path, const DownloadProgress_F& progress,
                    const std::atomic<bool>* cancel, const DownloadOptions_S& options = {});
