// The session upload: CWebApiClient::uploadSession of a 30 MB point store and a 5 MB analysis
// copy to a loopback HTTPS server in this program (its certificate from the tests' own authority,
// which both sides trust), next to a plain libcurl multipart POST of the same two files and the
// same summary to the same server over the same TLS. The server counts the bytes of each
// file part (and keeps none of them), so both must deliver every byte. Counters: the mean seconds
// of each, the ratio of their totals (targets: under 1 s, within 1.5 times of the plain POST) and
// the largest peak memory growth of an upload (target: under 8 MB: the files are streamed, never
// held).

#include "SessionTransfer.h"
#include "UserInfoDb.h"
#include "WebApiClient.h"

#include "RegistrySetting.h"
#include "support/BenchHome.h"
#include "support/ProcStatus.h"
#include "support/LoopbackWebServer.h"
#include "support/TestCa.h"

#include "Platform/Utf.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Sends the same two generated files to a server in this process in two ways, by a bare libcurl
// form and by the web client, and compares them. Each round runs the plain POST, collects the
// sizes the server saw, resets the memory figures, then runs the client's upload and collects
// again. A round that fails its checks ends the loop before it enters the totals, from which the
// counters are worked out at the end. The server's handler and the benchmark share the size map
// under a mutex.
const size_t kSessBytes = benchSize(size_t(30) << 20, size_t(3) << 20);
// 5 << 20 is 5,242,880 bytes and 1 << 19 is 524,288. The delivery check compares with these same
// constants, so it follows whichever size benchSize picks.
const size_t kSanaBytes = benchSize(size_t(5) << 20, size_t(1) << 19);

// The generator is seeded with the size, so a given size yields the same content in each run.
// Blocks are 1 MiB and the last write is cut to what remains: a file of 524,288 bytes takes half
// of one block.
void writeRandomFile(const std::string& path, size_t bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = static_cast<uint32_t>(bytes);
    for (size_t done = 0; done < bytes; done += block.size())
    {
        for (unsigned char& b : block)
        {
            // The unsigned product wraps at 2^32, which is the generator's modulus. The top byte
            // is used because the low bits of such a generator repeat after short periods.
            x = x * 1103515245u + 12345u;
            b = static_cast<unsigned char>(x >> 24);
        }
        std::fwrite(block.data(), 1, std::min(block.size(), bytes - done), f);
    }
    std::fclose(f);
}

// Counts the bytes of every part of each upload it takes.
class CountingServer
{
public:
    explicit CountingServer(const testenv::TestCertificate_S& cert) : m_web(&cert)
    {
        m_web.server().Post("/API/UploadSession.php", [this](const httplib::Request&, httplib::Response& res,
                                                              const httplib::ContentReader& reader) {
            std::map<std::string, size_t> sizes;
            std::string current;
            // The first callback runs at the head of a part and the second for each piece of its
            // body, so the pieces add to the part named last. An empty part still gets an entry,
            // with 0.
            reader(
                [&](const httplib::MultipartFormData& part) {
                    current = part.name;
                    sizes[current] = 0;
                    return true;
                },
                [&](const char*, size_t n) {
                    sizes[current] += n;
                    return true;
                });
            {
                // Counting uses a local map, so the lock is held only to publish the result. That
                // happens before the reply is filled in, so a client that has its answer finds the
                // counts in place.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sizes = sizes;
            }
            // The id 5 in this reply is what the benchmark expects uploadSession to return.
            res.set_content(R"({"code":0,"data":{"id":"5"}})", "text/html");
        });
        m_web.start();
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(m_web.port()); }
    std::map<std::string, size_t> lastSizes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the map also empties it, so an upload that never reached the handler shows no
        // sizes instead of those of the request before.
        return std::exchange(m_sizes, {});
    }

private:
    testenv::LoopbackWebServer m_web;
    std::mutex m_mutex;
    std::map<std::string, size_t> m_sizes;
};

// libcurl takes any other return value as a write error, and without a callback it would print the
// reply to standard output.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The result tells only that the transfer completed: an HTTP error status still gives CURLE_OK
// here, so the caller also checks the sizes received.
bool plainPost(const std::string& url, const std::string& caFile, const std::string& vals, const std::string& sess,
               const std::string& sana)
{
    CURL* curl = curl_easy_init();
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "Vals");
    curl_mime_data(part, vals.c_str(), CURL_ZERO_TERMINATED);
    for (const auto& [name, path] : {std::pair{"qSess", sess}, std::pair{"qSana", sana}})
    {
        part = curl_mime_addpart(form);
        curl_mime_name(part, name);
        // Only the path is handed over; libcurl reads the file during the transfer, so this side
        // streams too.
        curl_mime_filedata(part, path.c_str());
        curl_mime_type(part, "application/octet-stream");
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    // The handle only refers to the form, so it is freed after the transfer and not before.
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return ok;
}

void BM_UploadSessionAgainstPlainPost(benchmark::State& state)
{
    CBenchHome home("bench_upload");
    const std::string ws = home.useWorkspace("ws");
    std::filesystem::create_directories(ws + "/sessions");
    // The upload call is given a row but no paths, so the 1 in both file names has to agree with
    // row.id below.
    const std::string sess = ws + "/sessions/sess_1.db";
    const std::string sana = ws + "/sessions/upload_sana_1.db";
    writeRandomFile(sess, kSessBytes);
    writeRandomFile(sana, kSanaBytes);
    testenv::TestCa ca(home.root());
    const testenv::TestCertificate_S cert = ca.issue("service", "127.0.0.1");
    CountingServer server(cert);
    CRegistrySetting::g_SetWebServiceUrl(CString(plat::utf8ToWide(server.base())));
    CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(ca.caFile())));
    CUserInfoDb users(CString(plat::utf8ToWide(home.root() + "/local_env.db")),
                      std::make_unique<CTokenFile>(home.root() + "/web_token"));
    UserInfo_S user;
    users.getLastUser(&user);
    user.uid = 44;
    user.token = L"tok";
    users.saveUser(user);
    CWebApiClient client(&users);
    SessList_S row;
    row.id = 1;
    row.raceType = 2;
    row.sName = L"Track";
    // Built once outside the loop, so the plain time covers the transfer without the making of the
    // summary.
    const std::string vals = plat::wideToUtf8(uploadVals(row, {}, L""));

    // Totals over the iterations: one iteration's pair is at the mercy of the machine's load.
    double ownTotal = 0;
    double plainTotal = 0;
    double worstGrowthMb = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        const bool plainOk = plainPost(server.base() + "/API/UploadSession.php", ca.caFile(), vals, sess, sana);
        const double plainSeconds = secondsSince(t0);
        const auto plainSizes = server.lastSizes();

        // Freed heap goes back to the system first, as memory left over from the plain POST could
        // otherwise be reused and hide growth. The peak is then reset before the starting value is
        // read. The server runs in this process, so its memory counts as well.
        malloc_trim(0);
        resetPeakMemory();
        const long before = statusKb("VmRSS");
        int code = 0;
        int http = 0;
        t0 = std::chrono::steady_clock::now();
        const int id = client.uploadSession(&row, {}, &code, &http);
        const double ownSeconds = secondsSince(t0);
        const long peak = statusKb("VmHWM");
        const auto ownSizes = server.lastSizes();
        // With manual timing only this value is reported as the iteration's time; the plain POST
        // and the checks stay out of it.
        state.SetIterationTime(ownSeconds);

        const auto whole = [](const std::map<std::string, size_t>& sizes) {
            const auto s = sizes.find("qSess");
            const auto a = sizes.find("qSana");
            return s != sizes.end() && a != sizes.end() && s->second == kSessBytes && a->second == kSanaBytes;
        };
        if (!plainOk || id != 5 || code != 0 || http != 200 || !whole(plainSizes) || !whole(ownSizes))
        {
            state.SkipWithError("an upload did not deliver both files whole");
            break;
        }
        // A figure that could not be read gives -1. Otherwise kilobytes become megabytes: from
        // 102,400 to a peak of 104,448 is a growth of 2.
        const double growthMb = before < 0 || peak < 0 ? -1 : double(peak - before) / 1024.0;
        ownTotal += ownSeconds;
        plainTotal += plainSeconds;
        // Once -1, the worst value stays -1: growths of 3, -1 and 4 leave -1, so a missing reading
        // cannot pass for a low one.
        worstGrowthMb = growthMb < 0 || worstGrowthMb < 0 ? -1 : std::max(worstGrowthMb, growthMb);
    }
    // When the first round fails, the totals are still 0 and the divisions below must not run.
    if (state.iterations() > 0 && plainTotal > 0)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["own_s"] = ownTotal / n;
        state.counters["plain_s"] = plainTotal / n;
        state.counters["ratio_own_to_plain"] = ownTotal / plainTotal;
        state.counters["peak_growth_MB"] = worstGrowthMb;
        // All the targets must hold together: means of 0.9 s against 0.5 s pass the one-second
        // limit but fail on the ratio of 1.8. An unreadable growth fails too.
        const bool meets =
            ownTotal / n < 1.0 && ownTotal / plainTotal <= 1.5 && worstGrowthMb >= 0 && worstGrowthMb < 8;
        state.counters["meets_targets"] = meets ? 1 : 0;
    }
    // These settings are global and outlive the local server, and a failed round also reaches this
    // point, so they are cleared in either case.
    CRegistrySetting::g_SetWebServiceUrl(L"");
    CRegistrySetting::g_SetWebCaFile(L"");
}
BENCHMARK(BM_UploadSessionAgainstPlainPost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(6));
} // namespace
