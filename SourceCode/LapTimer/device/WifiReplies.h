#pragma once
// What the WiFi loggers' replies carry. The device is not authenticated, so every field is read
// only within the bytes received and every list is bounded.

#include "WifiFrame.h"

#include "Platform/mfc/CString.h"

#include <vector>

struct WifiSessionEntry_S
{
    CString name;
    int bestLap = 0;
    float bestLapSeconds = 0.0f;
};

class CWifiReplies
{
public:
    static constexpr size_t kMaxInfoStrings = 32;
    static constexpr int kMaxSessionReplies = 10000;

    // The NUL-ended strings of a device-information reply (code page 1252); a tail without its
    // NUL is dropped. False, with out empty, for more than kMaxInfoStrings.
    static bool deviceInfoStrings(const wifiBytes_S& reply, std::vector<CString>& out);
    // The device marks "no session of this kind" with 0 in bytes 5 and 6.
    static bool isEmptySessionList(const wifiBytes_S& reply);
    // One session of a list reply; false when the reply is too short to hold it.
    static bool sessionEntry(const wifiBytes_S& reply, WifiSessionEntry_S& out);
    // "<best lap time>@Lap<n>", or "----@Lap--" without a lap time.
    static CString sessionSummary(const WifiSessionEntry_S& entry);
    // The data of a download packet, old form (data from byte 8) or new (from byte 10), cut to the
    // bytes received.
    static void packetData(const wifiBytes_S& packet, bool newForm, const uint8_t*& data, size_t& count);
    // The firmware gates compare code unit by code unit, not as numbers: "0.03.5" passes
    // "0.03.49" and "0.03.100" does not pass "0.03.56".
    static bool passesGate(const CString& firmware, const wchar_t* gate);
    // A session name may become part of a local path only as 1 to 8 ASCII letters or digits.
    static bool isSafeSessionName(const CString& name);
};
