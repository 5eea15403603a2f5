#pragma once
// What the WiFi device window's pages decide from the device's replies, without a window: texts
// of the session list, the storage percentage, which firmware parts are newer, which official
// track maps may be sent, the numbers of the user tracks' beacon files and the bar positions of
// the transfers.

#include "WiFiModelVerDb.h"

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

// Device-information strings by number (CWifiReplies::deviceInfoStrings).
enum WifiInfoString_E
{
    kWifiInfoBootLoader = 0,
    kWifiInfoFirmware = 1,
    kWifiInfoFont = 3,
    kWifiInfoTrackMaps = 5,
    kWifiInfoAgps = 6,
    kWifiInfoSsid = 7,
    kWifiInfoModel = 8,
    kWifiInfoUsedMemory = 9,
};

// The firmware that answers the name query and sends session summaries.
inline constexpr const wchar_t* kWifiNameGate = L"0.03.56";

struct WifiSummaryCells_S
{
    CString bestTime;
    CString bestNo;
};

struct WifiFirmwareFlags_S
{
    bool application = false;
    bool bootLoader = false;
    bool font = false;
    bool any() const { return application || bootLoader || font; }
};

class CWifiPageRules
{
public:
    // String `index` of a reply, empty when the reply was shorter: a short reply then fails
    // every version gate and fills nothing.
    static CString infoString(const std::vector<CString>& info, int index);
    static bool passesNameGate(const std::vector<CString>& info);

    // "YYMMDDNN" as "20YY-MM-DD RunNN"; a part beyond the end of a shorter name is empty.
    static CString sessionDisplayName(const CString& name);
    // The two cells of a summary "<time>@Lap<n>": the text before the first "@" and the rest from
    // it; both empty below the name gate.
    static WifiSummaryCells_S summaryCells(const CString& summary, const CString& firmware);
    // The leading whole number of the storage string (0 without digits), kept within 0 to 100.
    static int usedPercent(const CString& text);

    // Versions newer than the device's: application and boot loader as texts (code unit by code
    // unit), the font as a number.
    static WifiFirmwareFlags_S newerFirmware(const std::vector<CString>& info, const WiFiModelVer_S& newest);
    // The message after a successful firmware upload: 1076 for the font alone, else 1075.
    static int firmwareDoneMessage(const WifiFirmwareFlags_S& uploaded);
    // Update of the official maps: the firmware passes the name gate and the newest known
    // version is greater than the device's (both as texts).
    static bool trackUpdateOffered(const std::vector<CString>& info, const CString& newestTrack);

    // A tag the device may receive as part of a path: letters, digits, '_' and '-', and short
    // enough for the device's 128-byte path field.
    static bool isSafeTrackTag(const CString& tag);

    // The numbers of the beacon files of one click, from the time in seconds: time + i, remainder
    // by 100000, so files made within the same second still differ.
    static std::vector<int> beaconFileNumbers(int64_t nowSeconds, size_t count);

    // Sessions page: the bar while session i of n downloads (base + step x fraction, rounded
    // down) and after it (100 for the last, else 100 x (i + 1) / n).
    static int sessionBarWhile(int index, int count, double fraction);
    static int sessionBarAfter(int index, int count);
    // Tracks page: the bar after map or file i of n (100 for the last, else 100 x i / n).
    static int trackBarAfter(int index, int count);
    // The shared progress text of a transfer: "<label> (<done> / <count>)".
    static CString progressText(const CString& label, int done, int count);
};
