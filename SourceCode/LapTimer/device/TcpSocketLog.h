#pragma once
// The WiFi client's debug lines and its socket primitives, shared by its connection, query and
// transfer sources. Every wait slices real time finely and measures its bound on the device
// clock, so a test decides when a bound passes.

#include "DebugLog.h"
#include "WifiFrame.h"

#include "Platform/FormatW.h"
#include "Platform/mfc/CString.h"

#include <string>

namespace wifilink
{
template <typename... Args> void log(plat::WideFormat<Args...> format, const Args&... args)
{
    writeDebugLog(CString(plat::formatWide<Args...>(format, args...)));
}

// Whole buffer or false; gives up when the device takes nothing until the deadline passes.
bool sendAll(int fd, const uint8_t* data, size_t count, int64_t deadlineMs);

// The socket as the packet reader's byte source, ending at the deadline.
class CSocketSource : public wifiByteSource_V
{
public:
    CSocketSource(int fd, int64_t deadlineMs) : m_nFd(fd), m_nDeadlineMs(deadlineMs) {}
    size_t readSome(uint8_t* buffer, size_t capacity) override;

private:
    int m_nFd;
    int64_t m_nDeadlineMs;
};

std::string utf8Path(const CString& path);
} // namespace wifilink
