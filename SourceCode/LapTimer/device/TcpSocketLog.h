#pragma once
// The WiFi client's debug lines and its socket primitives, shared by its connection, query and
// transfer sources. Every wait slices real time finely and measures its bound on the client's
// clock, so a test decides when a bound passes.

#include "DebugLog.h"
#include "DevClock.h"
#include "WifiFrame.h"

#include "Platform/FormatW.h"
#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

namespace wifilink
{
template <typename... Args> void log(plat::WideFormat<Args...> format, const Args&... args)
{
    writeDebugLog(CString(plat::formatWide<Args...>(format, args...)));
}

// Whole buffer or false; gives up when the device takes nothing until the deadline (on the
// clock) passes.
bool sendAll(devClock_V& clock, int fd, const uint8_t* data, size_t count, int64_t deadlineMs);

// What came from the socket and was not read yet: one receive takes all the device has sent,
// the packet reader then takes exactly its packet from it and leaves the rest for the next.
struct ReceiveBuffer_S
{
    std::vector<uint8_t> bytes;
    size_t start = 0;
    size_t end = 0;
    void clear() { start = end = 0; }
};

// The socket as the packet reader's byte source, ending at the deadline on the clock.
class CSocketSource : public wifiByteSource_V
{
public:
    CSocketSource(devClock_V& clock, int fd, ReceiveBuffer_S& buffer, int64_t deadlineMs)
        : m_clock(clock), m_nFd(fd), m_buffer(buffer), m_nDeadlineMs(deadlineMs)
    {}
    size_t readSome(uint8_t* buffer, size_t capacity) override;

private:
    devClock_V& m_clock;
    int m_nFd;
    ReceiveBuffer_S& m_buffer;
    int64_t m_nDeadlineMs;
};

std::string utf8Path(const CString& path);
} // namespace wifilink
