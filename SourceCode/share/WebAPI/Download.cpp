/*
 * Streams one address to disk through libcurl and touches the target only by the final rename.
 * downloadToFile creates a part file, lets libcurl fill it, then closes it and either renames or
 * deletes it. While curl_easy_perform runs, writeToFile and onProgress are called on the same
 * thread and share one Transfer_S on the stack. The ok flag carries a failed transfer, close or
 * rename to the clean-up at the end.
 */
#include "Download.h"

#include "Platform/Utf.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Owns nothing: downloadToFile closes the stream, and the progress and cancel pointers belong to
// its caller.
struct Transfer_S
{
    FILE* out = nullptr;
    const DownloadProgress_F* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    size_t maxBytes = 0;
    size_t written = 0;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer_S*>(user);
    // A server that announces no size is held to the limit here; fewer bytes taken fails it.
    if (transfer->written + size * count > transfer->maxBytes)
        return 0;
    // A short write, as on a full disk, also returns fewer bytes than offered and so fails the
    // transfer. As for the limit above: with 900 of 1000 bytes written, a block of 100 still fits
    // and one of 200 is refused whole.
    const size_t put = std::fwrite(data, 1, size * count, transfer->out);
    transfer->written += put;
    return put;
}

// A non-zero result makes libcurl abort. It passes the total before the bytes done, the reverse of
// DownloadProgress_F, so the two are swapped for the caller.
int onProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer_S*>(user);
    if (transfer->cancel && transfer->cancel->load())
        return 1;
    if (CHttpStopScope::stopRequested())
        return 1;
    if (transfer->progress && *transfer->progress)
        (*transfer->progress)(done, total);
    return 0;
}
} // namespace

bool downloadToFile(const std::wstring& address, const std::wstring& path, const DownloadProgress_F& progress,
                    const std::atomic<bool>* cancel, const DownloadOptions_S& options)
{
    // Refused before anything is made or sent (libcurl would refuse it too).
    if (!options.allowPlainHttp && !options.allowFtp && !isHttpsAddress(address))
        return false;
    const std::string target = plat::wideToUtf8(path);
    // mkstemp needs the six X at the very end and overwrites them in place. Staying beside the
    // target keeps the rename within one file system.
    std::string part = target + ".partXXXXXX";
    const int fd = ::mkstemp(part.data());
    if (fd < 0)
        return false;
    Transfer_S transfer{::fdopen(fd, "wb"), &progress, cancel, options.limits.maxAnswerBytes};
    // Once fdopen succeeds, fclose also closes fd; when it fails, fd must be closed by hand.
    if (!transfer.out)
    {
        ::close(fd);
        ::unlink(part.c_str());
        return false;
    }
    bool ok = false;
    if (CURL* curl = curl_easy_init())
    {
        const std::string url = plat::wideToUtf8(address);
        const std::string caFile = effectiveCaFile(options.caFile);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        applyCommonCurlOptions(curl, url, caFile, options.limits, options.timeoutSeconds,
                               options.allowPlainHttp);
        if (options.allowFtp)
        {
            // Must come after applyCommonCurlOptions, which sets a protocol list without FTP.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                             options.allowPlainHttp ? "ftp,ftps,http,https" : "ftp,ftps,https");
            // The receivers' file server speaks active-mode FTP.
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        }
        if (!options.user.empty())
        {
            curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // Without this, the body of a 404 page would be saved as the file.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
    }
    // Closing flushes the last buffered bytes, so a write error may first show here; it has to be
    // known before the rename.
    if (std::fclose(transfer.out) != 0)
        ok = false;
    if (ok && std::rename(part.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(part.c_str());
    return ok;
}
