/*
 * Runs the request and reply conversation with the logger over one non-blocking TCP socket. A
 * query locks the mutex, sends a request through sendRequest() and sendAll(), then has receive()
 * pull one packet out of CSocketSource, which serves bytes left in m_rx before asking the socket
 * for more. The descriptor in m_nSocket is the connection state, with -1 for none, and m_rx
 * belongs to that connection, so both are reset together. A failed receive closes the connection,
 * and later requests then fail until socketConnect() succeeds again.
 */
#include "TcpSocketConnect.h"

#include "DevClock.h"
#include "DeviceNameFile.h"
#include "RegistrySetting.h"
#include "TcpSocketLog.h"
#include "WifiReplies.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wifilink
{
namespace
{
// How finely the waits look at the clock.
constexpr int kSliceMs = 10;

bool waitFor(devClock_V& clock, int fd, short events, int64_t deadlineMs)
{
    // Polling in short slices lets the deadline follow the supplied clock, which need not run with
    // real time. A positive result can also mean an error or hang-up on the socket; the caller's
    // next send or recv then reports it. An interrupted poll merely goes on to the clock check.
    for (;;)
    {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, kSliceMs);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        if (clock.nowMs() >= deadlineMs)
            return false;
    }
}
} // namespace

bool sendAll(devClock_V& clock, int fd, const uint8_t* data, size_t count, int64_t deadlineMs)
{
    size_t done = 0;
    while (done < count)
    {
        // A send may take only part of the data, so done marks where the next one resumes.
        // MSG_NOSIGNAL makes a connection closed by the peer an ordinary error instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data + done, count - done, MSG_NOSIGNAL);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The deadline is looked at only when the socket's send buffer is full; while bytes are
        // being accepted the loop keeps going.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(clock, fd, POLLOUT, deadlineMs))
            continue;
        return false;
    }
    return true;
}

size_t CSocketSource::readSome(uint8_t* buffer, size_t capacity)
{
    constexpr size_t kReceiveBytes = 64 * 1024;
    for (;;)
    {
        // Stored bytes are handed out first, without touching the socket. After a successful recv
        // the loop comes back here to copy, so a receive of 300 bytes read with a capacity of 100
        // serves three calls.
        if (m_buffer.start < m_buffer.end)
        {
            const size_t n = std::min(m_buffer.end - m_buffer.start, capacity);
            std::memcpy(buffer, m_buffer.bytes.data() + m_buffer.start, n);
            m_buffer.start += n;
            return n;
        }
        // Refilling overwrites the buffer from its beginning, which is allowed only because
        // everything in it has been consumed by now.
        m_buffer.clear();
        if (m_buffer.bytes.size() < kReceiveBytes)
            m_buffer.bytes.resize(kReceiveBytes);
        const ssize_t n = ::recv(m_nFd, m_buffer.bytes.data(), kReceiveBytes, 0);
        if (n > 0)
        {
            m_buffer.end = static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(m_clock, m_nFd, POLLIN, m_nDeadlineMs))
            continue;
        // Zero stands for the end of the source: the peer closed, the deadline passed or the
        // socket failed.
        return 0;
    }
}

std::string utf8Path(const CString& path)
{
    return plat::wideToUtf8(path.GetString());
}
} // namespace wifilink

using wifilink::log;

namespace
{
const wchar_t* const kDisconnect = L"CTcpSocketConnect::socketDisconnect";
const wchar_t* const kWifiOff = L"CTcpSocketConnect::setWiFiOffBleOn";

const wchar_t* raceKindName(uint8_t kindByte)
{
    // These are the kind numbers inside the request, not the raceKind argument of
    // querySessionList(): gpslog is 3 here but 2 there. The text is used for log lines only.
    return kindByte == 1 ? L"drag" : kindByte == 3 ? L"gpslog" : L"circuit";
}
} // namespace

CTcpSocketConnect& CTcpSocketConnect::getInstance()
{
    static CTcpSocketConnect instance;
    return instance;
}

CTcpSocketConnect::CTcpSocketConnect(devClock_V& clock) : m_pClock(&clock)
{
    m_strWorkFolder = CRegistrySetting::g_GetWifiWorkFolder();
    if (m_strWorkFolder.IsEmpty())
        m_strWorkFolder = CString(plat::utf8ToWide(plat::localAppDataFolder() + "/Lapmira"));
    plat::ensureFolder(wifilink::utf8Path(m_strWorkFolder));
}

CTcpSocketConnect::~CTcpSocketConnect()
{
    // Destroying a connected client still sends the WiFi-off command, so it can block for the send
    // wait plus the pause before the shutdown.
    socketDisconnect();
}

bool CTcpSocketConnect::isConnected() const
{
    // Reads the atomic without m_mutex, so the answer does not have to wait for a query in
    // progress.
    return m_nSocket.load() >= 0;
}

CString CTcpSocketConnect::firmwareVersion() const
{
    // The version has a mutex of its own, so reading it never waits behind a network call that
    // holds m_mutex.
    std::lock_guard<std::mutex> lock(m_firmwareMutex);
    return m_strFirmware;
}

void CTcpSocketConnect::setFirmwareVersion(const CString& version)
{
    std::lock_guard<std::mutex> lock(m_firmwareMutex);
    m_strFirmware = version;
}

CString CTcpSocketConnect::trackMapFolder() const
{
    return m_strWorkFolder + L"/DevAutoMap/TrackMap";
}

int CTcpSocketConnect::socketConnect()
{
    static const wchar_t* const where = L"CTcpSocketConnect::socketConnect";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Closes an earlier connection without the WiFi-off command that socketDisconnect() sends,
    // because the device must stay reachable for the connect below.
    dropConnection();

    const std::string host = wifilink::utf8Path(CRegistrySetting::g_GetWifiHost());
    const std::string service = std::to_string(CRegistrySetting::g_GetWifiPort());
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int err = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (err != 0 || !found)
    {
        log(L"[%s] getaddrinfo ... [fail], err = %d\n", where, err);
        return 0;
    }
    log(L"[%s] getaddrinfo ... [ok]\n", where);

    // SOCK_NONBLOCK makes connect return at once with EINPROGRESS, and the later sends and
    // receives rely on it for their own deadlines. Only the first address found is tried.
    const int fd =
        ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (fd < 0)
    {
        log(L"[%s] create socket ... [fail], err = %ld\n", where, static_cast<long>(errno));
        ::freeaddrinfo(found);
        return 0;
    }
    log(L"[%s] create socket ... [ok]\n", where);
    // The device's access point needs a moment after the join before it accepts.
    clock().sleepMs(1500);

    m_nReplyWaitMs = CRegistrySetting::g_GetWifiReplyWaitMs();
    m_nUploadWaitMs = CRegistrySetting::g_GetWifiUploadWaitMs();
    // Taken after the sleep above, so those 1500 ms do not use up the connect wait.
    const int64_t deadline = clock().nowMs() + CRegistrySetting::g_GetWifiConnectWaitMs();
    bool connected = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS)
    {
        for (;;)
        {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 10);
            if (r > 0)
            {
                // Becoming writable only says that the attempt has ended. SO_ERROR tells how: 0 is
                // a connection, anything else the reason it failed.
                int soError = 0;
                socklen_t len = sizeof soError;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
                break;
            }
            if ((r < 0 && errno != EINTR) || clock().nowMs() >= deadline)
                break;
        }
    }
    ::freeaddrinfo(found);
    log(L"[%s] connect to device ... [%s]\n", where, connected ? L"ok" : L"fail");
    if (!connected)
    {
        ::close(fd);
        return 0;
    }
    // Requests are small and each waits for its reply: no coalescing delay.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Bytes of an earlier connection must not be read as the start of a reply on this one. The
    // descriptor is published last, so isConnected() turns true only once the socket is fully set
    // up.
    m_rx.clear();
    m_nSocket = fd;
    return 1;
}

void CTcpSocketConnect::socketDisconnect()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int fd = m_nSocket.load();
    if (fd < 0)
        return;
    const wifiBytes_S off = CWifiFrame::request(kWifiGroupControl, 0x03);
    // No reply is read for this command, and the result only picks the log word: the socket is
    // closed whether or not the send worked.
    const bool sent = wifilink::sendAll(clock(), fd, off.data(), off.size(), clock().nowMs() + m_nReplyWaitMs);
    log(L"[%s] send cmd ... [%s]\n", kWifiOff, sent ? L"ok" : L"fail");
    clock().sleepMs(500);
    if (::shutdown(fd, SHUT_WR) == 0)
        log(L"[%s] shutdown socket ... [ok]\n", kDisconnect);
    else
        log(L"[%s] shutdown socket ... [fail], err = %ld\n", kDisconnect, static_cast<long>(errno));
    ::close(fd);
    m_nSocket = -1;
    m_rx.clear();
}

void CTcpSocketConnect::dropConnection()
{
    // The exchange takes the descriptor and marks the client disconnected in one step, so a second
    // call finds -1 and cannot close the same number again.
    const int fd = m_nSocket.exchange(-1);
    if (fd >= 0)
        ::close(fd);
    m_rx.clear();
}

bool CTcpSocketConnect::sendRequest(const wifiBytes_S& request)
{
    // The exchange uses up the pause, so only the first request after it was set waits. With a
    // quiet time of 5030 and a clock at 5010 the sleep is 20 ms; with none set the difference is
    // negative and nothing is waited for.
    const int64_t pause = m_nQuietUntilMs.exchange(0) - clock().nowMs();
    if (pause > 0)
        clock().sleepMs(static_cast<int>(pause));
    const int fd = m_nSocket.load();
    return fd >= 0 &&
           wifilink::sendAll(clock(), fd, request.data(), request.size(), clock().nowMs() + m_nReplyWaitMs);
}

bool CTcpSocketConnect::receive(wifiBytes_S& reply, size_t capacity)
{
    const int fd = m_nSocket.load();
    if (fd < 0)
    {
        reply.clear();
        return false;
    }
    // One deadline covers the whole packet, however many reads it takes. m_rx is passed by
    // reference, so bytes beyond this packet stay there for the next call.
    wifilink::CSocketSource source(clock(), fd, m_rx, clock().nowMs() + m_nReplyWaitMs);
    if (CWifiFrame::readPacket(source, reply, capacity))
        return true;
    dropConnection();
    return false;
}

bool CTcpSocketConnect::receiveChecked(const wchar_t* where, uint8_t group, uint8_t expectedStatus,
                                       wifiBytes_S& reply)
{
    if (!receive(reply))
    {
        log(L"[%s] retrieve data ... [fail]\n", where);
        return false;
    }
    // A wrong group or status fails the query but keeps the connection, unlike a failed receive():
    // the packet came whole, so the stream still stands at a packet boundary.
    if (reply[1] != group)
    {
        log(L"[%s] return wrong cmd type ... [err]\n", where);
        return false;
    }
    if (reply.size() < 5 || reply[4] != expectedStatus)
    {
        log(L"[%s] return wrong para ... [err]\n", where);
        return false;
    }
    return true;
}

void CTcpSocketConnect::queryDevInfo(std::vector<CString>& strings)
{
    static const wchar_t* const where = L"CTcpSocketConnect::queryDevInfo";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    strings.clear();
    if (!sendRequest(CWifiFrame::request(kWifiGroupQuery, 0x01)))
    {
        log(L"[%s] send cmd ... [fail]\n", where);
        return;
    }
    wifiBytes_S reply;
    if (!receiveChecked(where, kWifiGroupQuery, 1, reply))
        return;
    if (!CWifiReplies::deviceInfoStrings(reply, strings))
        log(L"[%s] too many strings ... [err]\n", where);
}

CString CTcpSocketConnect::queryDevName()
{
    static const wchar_t* const where = L"CTcpSocketConnect::queryDevName";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!sendRequest(CWifiFrame::request(kWifiGroupQuery, 0x05)))
    {
        log(L"[%s] send cmd ... [fail]\n", where);
        return CString();
    }
    wifiBytes_S reply;
    if (!receiveChecked(where, kWifiGroupQuery, 5, reply))
        return CString();
    // The name starts at byte 5, so a reply that ends before it, or has a zero there, carries no
    // name.
    if (reply.size() < 6 || reply[5] == 0)
    {
        log(L"[%s] maybe there is no DeviceName.txt file ... [??]\n", where);
        return CString();
    }
    const CString workFile = m_strWorkFolder + L"/DeviceName.txt";
    const std::string path = wifilink::utf8Path(workFile);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        log(L"[%s] open file ... [fail]\n", where);
        return CString();
    }
    // The name takes a detour through a file because readFirstLine() works on a path. The size
    // check above guarantees at least one byte here.
    const size_t count = reply.size() - 5;
    const bool written = std::fwrite(reply.data() + 5, 1, count, f) == count;
    const bool closed = std::fclose(f) == 0;
    // fclose() flushes buffered data and can fail even after a good fwrite(), so the file is read
    // back only when both succeeded. It is removed in either case.
    const CString name = written && closed ? CDeviceNameFile::readFirstLine(workFile) : CString();
    std::remove(path.c_str());
    return name;
}

bool CTcpSocketConnect::querySessionList(int raceKind, std::vector<CString>& names,
                                         std::vector<CString>* summaries)
{
    static const wchar_t* const where = L"CTcpSocketConnect::querySessionList";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    names.clear();
    const wifiBytes_S request = CWifiFrame::sessionListRequest(raceKind);
    const wchar_t* kind = raceKindName(request[5]);
    if (!sendRequest(request))
    {
        log(L"[%s] send cmd for %s list ... [fail]\n", where, kind);
        return false;
    }
    for (int replies = 0;; ++replies)
    {
        wifiBytes_S reply;
        // Tested before receiving, so at most kMaxSessionReplies packets are read for one list.
        // Packets skipped for a wrong group count too, which keeps a stream of them from holding
        // the loop forever.
        if (replies == CWifiReplies::kMaxSessionReplies)
        {
            // The device is not trusted to end its list: past the bound the stream is dropped.
            log(L"[%s] too many replies for %s list ... [err]\n", where, kind);
            dropConnection();
            return false;
        }
        if (!receive(reply))
        {
            log(L"[%s] retrieve data ... [fail]\n", where);
            return false;
        }
        if (reply[1] != kWifiGroupSession)
        {
            log(L"[%s] return wrong cmd type ... [fail]\n", where);
            continue;
        }
        if (reply.size() < 5 || reply[4] != 1)
        {
            // Status 1 carries an entry and status 3 ends the list successfully; any other status,
            // or a reply too short to have one, is a failure. Entries already appended stay in
            // both cases.
            const bool completed = reply.size() >= 5 && reply[4] == 3;
            log(L"[%s] retrieve %s list ... [%s]\n", where, kind, completed ? L"completed" : L"wrong para");
            return completed;
        }
        if (CWifiReplies::isEmptySessionList(reply))
        {
            log(L"[%s] no session for %s ...\n", where, kind);
            return true;
        }
        WifiSessionEntry_S entry;
        if (!CWifiReplies::sessionEntry(reply, entry))
        {
            log(L"[%s] short reply for %s list ... [err]\n", where, kind);
            return false;
        }
        // Both lists grow together, but only names was emptied at the start, so their indexes
        // match only if the caller passed summaries in empty.
        names.push_back(entry.name);
        if (summaries)
            summaries->push_back(CWifiReplies::sessionSummary(entry));
    }
}
