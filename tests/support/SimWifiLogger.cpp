/*
 * Plays a logger on a loopback TCP port: one thread accepts a client, cuts its byte stream into
 * length-prefixed packets and builds the replies from state the test has set. Test calls and that
 * thread share the state under one mutex, which answer() holds while it builds packets and
 * releases before reply() sleeps or sends. A download takes an announcing request and then a
 * fetch; an upload takes an announcement, its chunks and an end, after which a move can store it
 * under a path. Destruction wakes the thread through a pipe and joins it before closing the
 * descriptors.
 */
#include "support/SimWifiLogger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace testenv
{
namespace
{
const char* const kNameFile = "/CONFIG/DeviceName.txt";

// High byte first: 1024 becomes 04 00. Bits above the low 16 are dropped.
std::string u16(uint32_t v)
{
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string u32(uint32_t v)
{
    return u16(v >> 16) + u16(v & 0xFFFF);
}

// FF, group, the payload's length, the payload.
std::string packet(uint8_t group, const std::string& payload)
{
    // Group FB with the one-byte payload 03 gives FF FB 00 01 03, so the status byte sits at
    // offset 4. The payload must stay within 65535 bytes to fit its length field.
    return std::string(1, '\xFF') + static_cast<char>(group) + u16(static_cast<uint32_t>(payload.size())) +
           payload;
}

std::string status(uint8_t value, const std::string& rest = {})
{
    return std::string(1, static_cast<char>(value)) + rest;
}

// The two bytes do not overlap, so each pair has its own key: group FB with sub-command 04 gives
// 0xFB04.
int faultKey(uint8_t group, uint8_t subCommand)
{
    return group << 8 | subCommand;
}

// The requests of one connection, received in large pieces (an upload's chunks come back to
// back) and handed out in place, unless the connection ends or the wake pipe fires.
class RequestReader
{
public:
    RequestReader(int fd, int wake) : m_nFd(fd), m_nWake(wake), m_buffer(2 * kReceiveBytes) {}

    // The next count bytes, left in the buffer; valid until the next call. Null: the end.
    const char* peek(size_t count)
    {
        // Nothing is consumed here, so peeking 4 bytes and then the whole packet starts at the
        // same byte both times.
        if (m_nEnd - m_nStart >= count)
            return m_buffer.data() + m_nStart;
        // Only the start of one request moves to the front.
        std::memmove(m_buffer.data(), m_buffer.data() + m_nStart, m_nEnd - m_nStart);
        // With start 100 and end 130, a peek of 64 moves 30 bytes to the front and then waits for
        // at least 34 more.
        m_nEnd -= m_nStart;
        m_nStart = 0;
        // Keeps more than kReceiveBytes free while the request is incomplete, so recv() is not
        // called with a zero size. Resizing can move the storage, which is one reason earlier
        // pointers expire.
        if (m_buffer.size() < count + kReceiveBytes)
            m_buffer.resize(count + kReceiveBytes);
        while (m_nEnd < count)
        {
            // The wait has no time limit; the wake pipe is what lets the destructor end it while a
            // client sits idle.
            pollfd p[2] = {{m_nFd, POLLIN, 0}, {m_nWake, POLLIN, 0}};
            if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
                return nullptr;
            // Zero means the client closed its side. A request received only in part is then
            // discarded.
            const ssize_t n = ::recv(m_nFd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd, 0);
            if (n <= 0)
                return nullptr;
            m_nEnd += static_cast<size_t>(n);
        }
        return m_buffer.data();
    }

    // The count must not exceed what the last peek returned, or start would pass end and their
    // unsigned difference would wrap.
    void drop(size_t count) { m_nStart += count; }

private:
    static constexpr size_t kReceiveBytes = 65536;
    int m_nFd;
    int m_nWake;
    std::vector<char> m_buffer;
    size_t m_nStart = 0;
    size_t m_nEnd = 0;
};

// The sum of the bytes modulo 256, eight at a time: the even and the odd bytes of each word add
// up in 16-bit lanes, emptied before 128 words could overflow them.
uint8_t chunkSum(const char* data, size_t count)
{
    // Each word adds at most 255 + 255 = 510 to a lane, and 128 words make 65280, which still fits
    // in 16 bits.
    constexpr uint64_t kEven = 0x00FF00FF00FF00FFull;
    unsigned sum = 0;
    size_t i = 0;
    while (i + 8 <= count)
    {
        uint64_t lanes = 0;
        for (int words = 0; words < 128 && i + 8 <= count; ++words, i += 8)
        {
            uint64_t w;
            // Copied because the data may start at an address not aligned for a 64-bit read. Byte
            // order does not matter to a sum.
            std::memcpy(&w, data + i, 8);
            lanes += (w & kEven) + (w >> 8 & kEven);
        }
        for (int lane = 0; lane < 4; ++lane)
            sum += static_cast<unsigned>(lanes >> (16 * lane) & 0xFFFF);
    }
    // Up to 7 bytes remain. The cast keeps a signed char from being added as a negative number.
    for (; i < count; ++i)
        sum += static_cast<uint8_t>(data[i]);
    return static_cast<uint8_t>(sum);
}

std::string hex2(uint8_t a, uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", a, b);
    return text;
}
} // namespace

SimWifiLogger::SimWifiLogger()
{
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one and getsockname() reads it back.
    // Simulators running side by side do not collide.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_nListen < 0 || ::bind(m_nListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_nListen, 4) != 0 || ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(m_nWake, O_CLOEXEC) != 0 || ::pipe2(m_nRelease, O_CLOEXEC) != 0)
        throw std::runtime_error("simulated WiFi logger: no loopback socket");
    m_nPort = ntohs(a.sin_port);
    // Started last, once the sockets and pipes it polls exist. The socket already listens, so a
    // client can connect as soon as the constructor returns.
    m_thread = std::thread([this] { run(); });
}

SimWifiLogger::~SimWifiLogger()
{
    // No code reads this byte, so the pipe stays readable and each later poll sees it: a stalled
    // reply, the request reader and the accept loop return in turn.
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_nWake[1], &stop, 1);
    m_thread.join();
    ::close(m_nListen);
    ::close(m_nWake[0]);
    ::close(m_nWake[1]);
    ::close(m_nRelease[0]);
    ::close(m_nRelease[1]);
}

void SimWifiLogger::setInfoStrings(const std::vector<std::string>& strings)
{
    // "AB" and "C" become 41 42 00 43 00.
    std::string payload;
    for (const std::string& s : strings)
        payload += s + '\0';
    // The lock is taken in there. Taking it here as well would deadlock, since the mutex is not
    // recursive.
    setInfoPayload(payload);
}

void SimWifiLogger::setInfoPayload(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infoPayload = payload;
}

void SimWifiLogger::setNameFile(std::optional<std::string> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept among the device files, so a download by path or a move to that path reaches the same
    // entry.
    if (bytes)
        m_files[kNameFile] = *bytes;
    else
        m_files.erase(kNameFile);
}

void SimWifiLogger::addSession(uint8_t kindByte, const SimWifiSession_S& session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Entries are listed in the order added. If two share a name, a file request finds the first.
    m_sessions[kindByte].push_back(session);
}

void SimWifiLogger::setFile(const std::string& devicePath, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[devicePath] = bytes;
}

std::optional<std::string> SimWifiLogger::file(const std::string& devicePath) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(devicePath);
    if (it == m_files.end())
        return std::nullopt;
    // A copy, so the result stays valid when the serving thread later replaces the entry.
    return it->second;
}

// Must be above zero: the packet counts divide by it and the download loop advances by it.
void SimWifiLogger::setPacketData(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nPacketData = bytes;
}

void SimWifiLogger::setFault(uint8_t group, uint8_t subCommand, SimWifiFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stays in force for each matching request until it is replaced, for instance by None.
    m_faults[faultKey(group, subCommand)] = fault;
}

void SimWifiLogger::setDelivery(SimWifiDelivery delivery)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delivery = delivery;
}

void SimWifiLogger::setReplyDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDelayMs = ms;
}

void SimWifiLogger::releaseStall()
{
    // A byte written before a stall begins waits in the pipe and ends the next stall at once.
    const char release = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_nRelease[1], &release, 1);
}

void SimWifiLogger::setRecordChunks(bool record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRecordChunks = record;
}

std::vector<SimWifiLogger::Upload_S> SimWifiLogger::uploads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploads;
}

void SimWifiLogger::clearUploads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_uploads.clear();
    // A move reads the last element of m_uploads whenever m_temp is set, so the flag must fall
    // together with the list.
    m_temp = false;
}

std::vector<std::string> SimWifiLogger::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> SimWifiLogger::commands() const
{
    std::vector<std::string> out;
    // Works on the copy requests() returns, so the lock is not held here. FF FC 00 01 04 gives "FC
    // 04"; a packet without a sub-command gives "?".
    for (const std::string& r : requests())
        out.push_back(r.size() >= 5 ? hex2(static_cast<uint8_t>(r[1]), static_cast<uint8_t>(r[4])) : "?");
    return out;
}

void SimWifiLogger::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool SimWifiLogger::waitForRequest(uint8_t group, uint8_t subCommand, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Requests already recorded count too, so call clearRequests() first to wait for a new one.
    // Chunks left out by setRecordChunks(false) cannot satisfy this wait.
    return m_cvRequest.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        for (const std::string& r : m_requests)
        {
            if (r.size() >= 5 && static_cast<uint8_t>(r[1]) == group &&
                static_cast<uint8_t>(r[4]) == subCommand)
                return true;
        }
        return false;
    });
}

bool SimWifiLogger::waitForRequestCount(size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvRequest.wait_for(lock, std::chrono::milliseconds(limitMs),
                                [&] { return m_requests.size() >= count; });
}

int SimWifiLogger::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nConnections;
}

void SimWifiLogger::run()
{
    for (;;)
    {
        pollfd p[2] = {{m_nListen, POLLIN, 0}, {m_nWake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
            return;
        const int fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept, such as a client that left the queue, only sends the loop back to
        // waiting.
        if (fd < 0)
            continue;
        // Without this, small writes could be held back and joined, which would undo the
        // byte-by-byte delivery.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_nConnections;
            // A new client starts without a temporary file, pending download or open upload.
            // Device files, faults and the list of accepted uploads carry over.
            m_temp = false;
            m_pending = {};
            m_nUploadKind = 0;
        }
        // Returns only when this connection ends; meanwhile another client waits in the listen
        // queue.
        serve(fd);
        ::close(fd);
    }
}

void SimWifiLogger::serve(int fd)
{
    // One reader per connection, so leftover bytes cannot run into the next client's first
    // request.
    RequestReader reader(fd, m_nWake[0]);
    for (;;)
    {
        const char* head = reader.peek(4);
        if (!head)
            return;
        // Read before the second peek, which may move the buffer under head. Length bytes 01 90
        // mean 400, so 404 bytes are fetched in all.
        const size_t length = static_cast<uint8_t>(head[2]) << 8 | static_cast<uint8_t>(head[3]);
        // Answered where it was received: an upload's chunks are neither copied nor allocated.
        const char* whole = reader.peek(4 + length);
        if (!whole || !answer(fd, std::string_view(whole, 4 + length)))
            return;
        // Dropped only after answer() returns, because the request is a view into the buffer.
        reader.drop(4 + length);
    }
}

bool SimWifiLogger::sendBytes(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
        // would end the process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SimWifiLogger::reply(int fd, uint8_t group, const ReplyWay_S& way, std::vector<std::string> packets)
{
    const SimWifiFault fault = way.fault;
    const SimWifiDelivery delivery = way.delivery;
    const int delayMs = way.delayMs;
    // Tested before the empty case, so it also closes the connection on requests that have no
    // reply, such as upload chunks. Silent keeps the connection open.
    if (fault == SimWifiFault::Disconnect)
        return false;
    if (fault == SimWifiFault::Silent || packets.empty())
        return true;
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (fault == SimWifiFault::EndAtOnce)
        packets = {packet(group, status(3))};
    std::string& first = packets.front();
    switch (fault)
    {
    case SimWifiFault::LieLength: {
        // A payload of 5 bytes is announced as 205, leaving the client waiting for 200 that do not
        // come. Later packets are dropped, as they would otherwise fill the gap.
        const uint32_t said = (static_cast<uint8_t>(first[2]) << 8 | static_cast<uint8_t>(first[3])) + 200;
        first.replace(2, 2, u16(said));
        packets.resize(1);
        break;
    }
    case SimWifiFault::Oversize:
        // Length and content agree here: 2000 payload bytes after the 4-byte header make 2004. The
        // padding is NULs.
        first.replace(2, 2, u16(2000));
        first.resize(2004, '\0');
        break;
    case SimWifiFault::WrongGroup:
        // FB becomes FC and FC becomes FD, while FD turns back to FC.
        first[1] = static_cast<char>(group == 0xFD ? 0xFC : group + 1);
        break;
    case SimWifiFault::WrongStatus:
        // In place of the whole answer.
        first[4] = 0x09;
        packets.resize(1);
        break;
    case SimWifiFault::BadStart:
        first[0] = '\xFE';
        break;
    default:
        break;
    }
    if (fault == SimWifiFault::StopsReading)
    {
        for (const std::string& p : packets)
            sendBytes(fd, p);
        // The release byte is read so that it ends just this stall. The wake byte is left in place
        // for run() to see.
        pollfd p[2] = {{m_nWake[0], POLLIN, 0}, {m_nRelease[0], POLLIN, 0}};
        if (::poll(p, 2, -1) > 0 && (p[1].revents & POLLIN))
        {
            char released;
            [[maybe_unused]] const ssize_t n = ::read(m_nRelease[0], &released, 1);
        }
        return false;
    }
    // The client has to find the packet borders itself from the lengths.
    if (delivery == SimWifiDelivery::Coalesced)
    {
        std::string all;
        for (const std::string& p : packets)
            all += p;
        return sendBytes(fd, all);
    }
    for (const std::string& p : packets)
    {
        if (delivery == SimWifiDelivery::Whole)
        {
            if (!sendBytes(fd, p))
                return false;
            continue;
        }
        // The pause helps the bytes arrive apart; a packet of 1000 bytes takes at least 50 ms.
        for (char c : p)
        {
            if (!sendBytes(fd, std::string(1, c)))
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    return true;
}

std::string SimWifiLogger::sessionFile(uint8_t kind, uint8_t fileType, const std::string& name,
                                       bool& found) const
{
    // Stays false for an unknown kind, an unknown name, or a session without that file. An
    // existing but empty file sets it to true and also returns an empty string, so callers must
    // look at the flag.
    found = false;
    auto it = m_sessions.find(kind);
    if (it == m_sessions.end())
        return {};
    for (const SimWifiSession_S& s : it->second)
    {
        if (s.name != name)
            continue;
        // Type 1 selects bin; every other value selects dat.
        const std::optional<std::string>& f = fileType == 1 ? s.bin : s.dat;
        found = f.has_value();
        return f.value_or(std::string());
    }
    return {};
}

bool SimWifiLogger::answer(int fd, std::string_view request)
{
    const uint8_t group = static_cast<uint8_t>(request[1]);
    // serve() guarantees only the 4 header bytes. A packet with an empty payload is treated as
    // sub-command 0.
    const uint8_t sub = request.size() > 4 ? static_cast<uint8_t>(request[4]) : 0;
    std::vector<std::string> out;
    ReplyWay_S way;
    {
        // Held while the request is recorded and its packets are built, so a test's setters take
        // effect between requests and not halfway through one.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(group == 0xFC && sub == 0x03) || m_bRecordChunks)
            m_requests.emplace_back(request);
        m_cvRequest.notify_all();

        const int key = faultKey(group, sub);
        auto fault = m_faults.find(key);
        way.fault = fault == m_faults.end() ? SimWifiFault::None : fault->second;
        way.delivery = m_delivery;
        way.delayMs = m_nDelayMs;
        if (group == 0xFC && sub == 0x01)
            out.push_back(packet(group, status(1, m_infoPayload)));
        else if (group == 0xFC && sub == 0x05)
        {
            // Without a name file the answer is status 5 followed by a single NUL.
            auto it = m_files.find(kNameFile);
            out.push_back(
                packet(group, it != m_files.end() ? status(5, it->second) : status(5, std::string(1, '\0'))));
        }
        else if (group == 0xFB && sub == 0x01 && request.size() >= 6)
        {
            // Indexing creates an empty list for a kind that has none. That case is answered by
            // one packet with count 0 and no end packet.
            const std::vector<SimWifiSession_S>& list = m_sessions[static_cast<uint8_t>(request[5])];
            if (list.empty())
                out.push_back(packet(group, status(1, u16(0) + u16(0))));
            for (const SimWifiSession_S& s : list)
            {
                // The field is always 8 bytes: longer names are cut and shorter ones padded with
                // NULs, so "RUN1" is followed by four of them.
                std::string name = s.name.substr(0, 8);
                name.resize(8, '\0');
                uint32_t bits;
                // Sends the float's bit pattern, high byte first: 1.5 goes out as 3F C0 00 00.
                std::memcpy(&bits, &s.bestLapSeconds, sizeof bits);
                out.push_back(packet(group, status(1, u16(static_cast<uint32_t>(list.size())) + u16(0) +
                                                          name + u16(s.bestLap) + u32(bits))));
            }
            // Status 3 ends the list; each entry before it carried the total count.
            if (!list.empty())
                out.push_back(packet(group, status(3)));
        }
        else if (group == 0xFB && (sub == 0x02 || sub == 0x08) && request.size() >= 16)
        {
            bool found = false;
            std::string name(request.substr(8, 8));
            // Removes the NUL padding, without which the comparison with the stored name would
            // fail.
            name.resize(std::strlen(name.c_str()));
            m_pending.bytes =
                sessionFile(static_cast<uint8_t>(request[5]), static_cast<uint8_t>(request[6]), name, found);
            m_pending.newForm = sub == 0x08;
            m_pending.active = found;
            // Rounds up: 2500 bytes at 1024 per packet give (2500 + 1023) / 1024 = 3, and an empty
            // file gives 0. The fault changes only this number, not the data sent later.
            const size_t count = way.fault == SimWifiFault::AnnouncesOnePacket
                                     ? 1
                                     : (m_pending.bytes.size() + m_nPacketData - 1) / m_nPacketData;
            // The two request forms differ in the width of the count: 32 bits after sub-command
            // 08, 16 bits after 02.
            if (!found)
                out.push_back(packet(group, status(4)));
            else if (m_pending.newForm)
                out.push_back(packet(group, status(7, u32(static_cast<uint32_t>(count)))));
            else
                out.push_back(packet(group, status(5, u16(static_cast<uint32_t>(count)))));
        }
        else if (group == 0xFB && sub == 0x09 && request.size() >= 6)
        {
            std::string path(request.substr(5));
            path.resize(std::strlen(path.c_str()));
            auto it = m_files.find(path);
            // Cleared first, so a fetch after a failed request cannot deliver the file announced
            // before it.
            m_pending = {};
            if (it == m_files.end())
                out.push_back(packet(group, status(4)));
            else
            {
                // Holds a copy of the file, so a change made before the fetch does not alter what
                // was announced.
                m_pending = {it->second, true, true};
                const size_t count = (it->second.size() + m_nPacketData - 1) / m_nPacketData;
                out.push_back(packet(group, status(7, u32(static_cast<uint32_t>(count)))));
            }
        }
        else if (group == 0xFB && sub == 0x04 && m_pending.active)
        {
            const std::string& data = m_pending.bytes;
            uint32_t index = 0;
            // 2500 bytes at 1024 per packet leave as pieces of 1024, 1024 and 452 with indexes 0,
            // 1 and 2, then the status 3 packet.
            for (size_t at = 0; at < data.size(); at += m_nPacketData, ++index)
            {
                const std::string piece = data.substr(at, m_nPacketData);
                if (m_pending.newForm)
                    out.push_back(packet(group, status(8, u32(index) + std::string(1, '\0') + piece)));
                else
                    out.push_back(packet(group, status(2, u16(index) + std::string(1, '\0') + piece)));
            }
            out.push_back(packet(group, status(3)));
            // An announcement serves one fetch. Another fetch without a new announcement matches
            // no branch and gets no reply.
            m_pending.active = false;
        }
        else if (group == 0xFC && sub == 0x02 && request.size() >= 12)
        {
            m_nUploadKind = static_cast<uint8_t>(request[5]);
            m_nUploadChunks = static_cast<uint16_t>(static_cast<uint8_t>(request[6]) << 8 |
                                                    static_cast<uint8_t>(request[7]));
            // The first byte is widened before the shift, so a high bit does not land in an int's
            // sign bit. Bytes 00 00 09 C4 mean 2500.
            m_nUploadSize = static_cast<uint32_t>(static_cast<uint8_t>(request[8])) << 24 |
                            static_cast<uint32_t>(static_cast<uint8_t>(request[9])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(request[10])) << 8 |
                            static_cast<uint8_t>(request[11]);
            // Allocated at full size because chunks are placed by index and may come in any order.
            // A new announcement also discards an unfinished upload and its chunk fault.
            m_upload.assign(m_nUploadSize, '\0');
            m_received.assign(m_nUploadChunks, false);
            m_bChunkFault = false;
            out.push_back(packet(group, status(2, std::string(1, '\x01'))));
        }
        else if (group == 0xFC && sub == 0x03 && request.size() >= 9)
        {
            // Bytes 5 and 6 hold the index, byte 7 the checksum, and the data starts at byte 8. No
            // packet is queued, so the client gets no answer to a chunk.
            const size_t index = static_cast<uint8_t>(request[5]) << 8 | static_cast<uint8_t>(request[6]);
            const char* data = request.data() + 8;
            const size_t count = request.size() - 8;
            // In an upload of 2500 bytes, chunk 2 with 452 bytes ends at 2 * 1024 + 452 = 2500 and
            // just fits. One bad chunk spoils the whole upload, even if it is sent again
            // correctly.
            if (index >= m_received.size() || chunkSum(data, count) != static_cast<uint8_t>(request[7]) ||
                index * 1024 + count > m_upload.size())
                m_bChunkFault = true;
            else
            {
                m_upload.replace(index * 1024, count, data, count);
                m_received[index] = true;
            }
        }
        else if (group == 0xFC && sub == 0x04)
        {
            // A kind of zero means no upload is open, so an end without an announcement, or a
            // second end, is refused.
            bool whole = !m_bChunkFault && m_nUploadKind != 0;
            for (bool r : m_received)
                whole = whole && r;
            // With a fault set on this request the upload is not stored, although the status still
            // reflects the chunks received.
            if (whole && way.fault == SimWifiFault::None)
            {
                m_temp = true;
                m_uploads.push_back({m_nUploadKind, std::move(m_upload)});
            }
            out.push_back(packet(group, status(whole ? 3 : 0)));
            m_nUploadKind = 0;
        }
        else if (group == 0xFD && sub == 0x01 && request.size() >= 15)
        {
            std::string dest(request.substr(15));
            dest.resize(std::strlen(dest.c_str()));
            // The source path and its space fill bytes 5 to 14, and the destination starts at byte
            // 15. m_temp implies that m_uploads is not empty, which makes back() valid below. It
            // stays set, so the same upload can be moved again.
            const bool ok = request.compare(5, 10, "/temp.bin ") == 0 && m_temp && !dest.empty();
            if (ok)
                m_files[dest] = m_uploads.back().content;
            out.push_back(packet(group, status(1, std::string(1, ok ? '\x01' : '\0'))));
        }
        else if (group == 0xFD && sub == 0x02)
        {
            // Looks at the list and not at m_temp, so an upload accepted on an earlier connection
            // still counts.
            const bool ok = !m_uploads.empty() && m_uploads.back().kind == 3;
            out.push_back(packet(group, status(2, std::string(1, ok ? '\x01' : '\0'))));
        }
    }
    // Runs after the lock is released, using the settings copied into way, so a test can still
    // query or change the simulator during a delay or stall. An unmatched request arrives here
    // with no packets and the connection stays open.
    return reply(fd, group, way, std::move(out));
}
} // namespace testenv
