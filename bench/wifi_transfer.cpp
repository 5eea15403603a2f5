// 8 MiB down from and up to the simulated WiFi logger over loopback TCP, each next to a plain
// socket copy of the same bytes in the same run (a thread sends, the other side receives; the
// file is written or read as the client does): the protocol's cost on top of the transfer is
// the ratio of the two times. Each run checks its result: the downloaded file is the device's,
// the device's upload is the local file.
// The pairs run in alternation and the medians are reported, since the machine is often shared.
// The target: at least 20 MB/s, within 3 times the plain copy (the counters "*_mbps", "ratio").
// The device's pause after an upload is no transfer work: it passes between the runs.

#include "DevClock.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"

#include "Platform/Utf.h"
#include "support/BenchHome.h"
#include "support/TransferBench.h"

#include "../tests/support/SimWifiLogger.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kBytes = 8u << 20;

const std::string& content()
{
    static const std::string bytes = [] {
        const std::vector<uint8_t> b = pseudoRandomBytes(kBytes);
        return std::string(b.begin(), b.end());
    }();
    return bytes;
}

int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A connected loopback pair.
bool loopbackPair(int& a, int& b)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool ok = ::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    b = ok ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    return ok && b >= 0;
}

// The plain copies: the bytes through one loopback connection, the file on the client's side.
class PlainRig
{
public:
    explicit PlainRig(const std::string& folder) : m_file(folder + "/plain.bin")
    {
        std::ofstream(m_file, std::ios::binary) << content();
    }

    int64_t download(bool& ok)
    {
        int a = -1, b = -1;
        ok = loopbackPair(a, b);
        const std::string out = m_file + ".down";
        const int64_t start = nowUs();
        std::thread sender([&] {
            ::send(b, content().data(), content().size(), MSG_NOSIGNAL);
            ::close(b);
        });
        std::FILE* f = std::fopen(out.c_str(), "wb");
        std::vector<char> buffer(65536);
        for (ssize_t n; (n = ::recv(a, buffer.data(), buffer.size(), 0)) > 0;)
            std::fwrite(buffer.data(), 1, static_cast<size_t>(n), f);
        std::fclose(f);
        sender.join();
        const int64_t took = nowUs() - start;
        ::close(a);
        ok = ok && readFile(out) == content();
        return took;
    }

    int64_t upload(bool& ok)
    {
        int a = -1, b = -1;
        ok = loopbackPair(a, b);
        std::string got;
        const int64_t start = nowUs();
        std::thread receiver([&] {
            std::vector<char> buffer(65536);
            for (ssize_t n; (n = ::recv(b, buffer.data(), buffer.size(), 0)) > 0;)
                got.append(buffer.data(), static_cast<size_t>(n));
        });
        std::FILE* f = std::fopen(m_file.c_str(), "rb");
        std::vector<char> buffer(65536);
        for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
            ::send(a, buffer.data(), n, MSG_NOSIGNAL);
        std::fclose(f);
        ::shutdown(a, SHUT_WR);
        receiver.join();
        const int64_t took = nowUs() - start;
        ::close(a);
        ::close(b);
        ok = ok && got == content();
        return took;
    }

private:
    std::string m_file;
};

class ClientRig
{
public:
    explicit ClientRig(const std::string& folder) : m_folder(folder)
    {
        m_sim.setRecordChunks(false);
        // A device streams its data packets: one write for all of them.
        m_sim.setDelivery(testenv::SimWifiDelivery::Coalesced);
        m_sim.addSession(2, {"BENCH", 1, 60.0f, content(), std::string("d")});
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(CString(plat::utf8ToWide(folder)));
        m_client = std::make_unique<CTcpSocketConnect>();
        m_client->setFirmwareVersion(L"0.03.56");
        m_bConnected = m_client->socketConnect() == 1;
        std::ofstream(m_folder + "/up.bin", std::ios::binary) << content();
    }

    bool connected() const { return m_bConnected; }

    int64_t download(bool& ok)
    {
        std::filesystem::remove(m_folder + "/BENCH.BIN");
        const int64_t start = nowUs();
        const int result =
            m_client->downloadSessFiles(1, CString(plat::utf8ToWide(m_folder + "/")), L"BENCH", nullptr);
        const int64_t took = nowUs() - start;
        ok = result == 1 && readFile(m_folder + "/BENCH.BIN") == content();
        return took;
    }

    int64_t upload(bool& ok)
    {
        m_sim.clearUploads();
        const int64_t start = nowUs();
        const int result = m_client->uploadFile(CTcpSocketConnect::kUploadOther,
                                                CString(plat::utf8ToWide(m_folder + "/up.bin")));
        const int64_t took = nowUs() - start;
        // The device's pause after an upload holds back the client's next request, not this
        // one: it passes here, outside the timing, or the next upload would carry it.
        std::this_thread::sleep_for(std::chrono::milliseconds(CTcpSocketConnect::kAfterUploadPauseMs));
        const auto uploads = m_sim.uploads();
        ok = result == 1 && uploads.size() == 1 && uploads.back().content == content();
        return took;
    }

private:
    std::string m_folder;
    testenv::SimWifiLogger m_sim;
    std::unique_ptr<CTcpSocketConnect> m_client;
    bool m_bConnected = false;
};

// The client's transfer and the plain copy, in turns first; medians of both and of the ratio.
template <bool Upload> void BM_TransferOverPlain(benchmark::State& state)
{
    CBenchHome home(Upload ? "wifi_upload" : "wifi_download", true);
    PlainRig plain(home.root());
    ClientRig client(home.root());
    if (!client.connected())
    {
        state.SkipWithError("no connection to the simulated logger");
        return;
    }
    std::vector<double> plainMs, clientMs, ratios;
    for (auto _ : state)
    {
        const bool plainFirst = ratios.size() % 2 == 0;
        bool plainOk = true, clientOk = true;
        int64_t plainUs = 0;
        if (plainFirst)
            plainUs = Upload ? plain.upload(plainOk) : plain.download(plainOk);
        const int64_t clientUs = Upload ? client.upload(clientOk) : client.download(clientOk);
        if (!plainFirst)
            plainUs = Upload ? plain.upload(plainOk) : plain.download(plainOk);
        state.SetIterationTime(static_cast<double>(clientUs) / 1e6);
        if (!plainOk || !clientOk)
        {
            state.SkipWithError(plainOk ? "the client's transfer is not the device's file" : "plain copy");
            break;
        }
        plainMs.push_back(static_cast<double>(plainUs) / 1000.0);
        clientMs.push_back(static_cast<double>(clientUs) / 1000.0);
        ratios.push_back(static_cast<double>(clientUs) / static_cast<double>(plainUs));
    }
    const double clientMedian = median(clientMs);
    state.counters["plain_ms"] = median(plainMs);
    state.counters["client_ms"] = clientMedian;
    state.counters["client_mbps"] = clientMedian > 0 ? kBytes / 1e6 / (clientMedian / 1000.0) : 0.0;
    state.counters["ratio"] = median(ratios);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_DownloadOverPlain(benchmark::State& state)
{
    BM_TransferOverPlain<false>(state);
}

void BM_UploadOverPlain(benchmark::State& state)
{
    BM_TransferOverPlain<true>(state);
}
} // namespace

BENCHMARK(BM_DownloadOverPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(2.0));
BENCHMARK(BM_UploadOverPlain)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(benchMinTime(2.0));
