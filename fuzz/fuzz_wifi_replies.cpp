// The WiFi loggers' replies: a device on a loopback port answers every request with the input's
// bytes, and the client reads them as the device window does. The first byte picks the window's
// step: reading the device (information, name, both session lists) and then downloading the
// first sessions it listed, or fetching the track-map list. The work and download folders lie in
// a confined target: a file outside it, a working file left behind, a listed name that could
// not be a device's, or a bar outside 0 to 100 fail the run.
#include "Confinement.h"
#include "FuzzSupport.h"

#include "DevClock.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"
#include "WifiDeviceSnapshot.h"
#include "WifiPageRules.h"
#include "WifiSessionDownload.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace
{
// The device's pauses are skipped; a wait for a reply ends once the device has sent everything
// and closed its side, which it does at once.
class CNoPauseClock : public devClock_V
{
public:
    int64_t nowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int) override {}
};

int listener()
{
    static const int fd = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            fuzz::fail("cannot listen on a loopback port");
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(ntohs(a.sin_port));
        return s;
    }();
    return fd;
}

// The device's side of one connection: everything it says, then the end of its stream; -1 when
// the client did not connect.
int answer(const uint8_t* data, size_t size)
{
    pollfd p{listener(), POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1)
        return -1;
    const int fd = ::accept4(listener(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    const int big = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    while (size > 0)
    {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            break; // what does not fit is what the device never sent
        data += n;
        size -= static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    return fd;
}

void checkTarget(const std::string& root)
{
    for (const std::string& path : fuzz::listTree(root))
        if (path.ends_with(".part") || path.ends_with("DeviceName.txt"))
            fuzz::fail("a working file left behind: " + path);
}

void readDevice(CTcpSocketConnect& client, const std::string& target, uint8_t pick)
{
    WifiDeviceSnapshot_S snapshot;
    if (!retrieveWifiDevice(client, snapshot))
        return;
    for (int kind : {0, 1})
    {
        if (snapshot.names[kind].size() != snapshot.summaries[kind].size())
            fuzz::fail("a session list whose names and summaries differ in number");
        for (const CString& name : snapshot.names[kind])
        {
            if (name.GetLength() > 8)
                fuzz::fail("a session name longer than the device's field");
            volatile int sink = CWifiPageRules::sessionDisplayName(name).GetLength();
            (void)sink;
        }
    }
    // The user ticks the first sessions of a list and downloads them.
    const int kind = pick >> 7;
    std::vector<CString> chosen(snapshot.names[kind].begin(),
                                snapshot.names[kind].begin() +
                                    static_cast<std::ptrdiff_t>(std::min<size_t>(2, snapshot.names[kind].size())));
    if (chosen.empty())
        return;
    CWifiSessionDownload download;
    const CString folder(fuzz::wide(target + "/wifidownload/"));
    download.run(client, kind, folder, chosen);
    const int bar = download.barPosition();
    if (bar < 0 || bar > 100)
        fuzz::fail("the download bar out of range");
    for (const std::string& path : fuzz::listTree(target + "/wifidownload"))
    {
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string base = name.substr(0, name.find('.'));
        bool listed = false;
        for (const CString& c : chosen)
            listed = listed || fuzz::wide(base) == c.str();
        if (!listed)
            fuzz::fail("a downloaded file no chosen session names: " + path);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    static fuzz::Confinement confinement("wifi");
    // The options are written once, before the first picture of what lies outside the target.
    static const bool ready = [] {
        listener();
        CRegistrySetting::g_SetWifiWorkFolder(CString(fuzz::wide(confinement.begin() + "/work")));
        return true;
    }();
    (void)ready;
    const std::string& target = confinement.begin();
    // One client for the run, as the program has one: each input is a new connection.
    static CNoPauseClock clock;
    static CTcpSocketConnect client(clock);
    fuzz::resetFolder(target + "/work");
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();

    // The device answers on its own thread once it accepted the connection.
    int device = -1;
    std::thread deviceSide([&] { device = answer(in.rest(), in.restSize()); });
    if ((pick & 1) == 0)
        readDevice(client, target, pick);
    else if (client.socketConnect() == 1)
        client.downloadTrackUpdateList();
    client.socketDisconnect();
    deviceSide.join();
    if (device < 0)
        fuzz::fail("the client did not connect");
    ::close(device);
    checkTarget(target);
    confinement.check("the WiFi client");
    return 0;
}
