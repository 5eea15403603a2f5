/*
 * Turns the strings a logger reports into the texts, choices and bar positions of the WiFi pages,
 * keeping no state, so results depend on the arguments alone. Device strings are picked by number
 * through infoString, which makes a short reply look like empty texts, and the version decisions
 * build on that and on the text gate in CWifiReplies. The remaining functions are bounded
 * arithmetic for file numbers and progress.
 */
#include "WifiPageRules.h"

#include "WifiFrame.h"
#include "WifiReplies.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace
{
// The leading whole number of a text as the C library reads it (0 without digits).
long long leadingNumber(const CString& text)
{
    // White space and a sign before the digits are accepted, and a number too large for long long
    // saturates instead of wrapping.
    return std::wcstoll(text.GetString(), nullptr, 10);
}

int percentOf(long long part, int count)
{
    // Multiplying before dividing keeps the fraction: part 1 of 3 gives 33, where dividing first
    // would give 0. A count of 0 reads as finished.
    return count > 0 ? static_cast<int>(part * 100 / count) : 100;
}
} // namespace

CString CWifiPageRules::infoString(const std::vector<CString>& info, int index)
{
    return index >= 0 && static_cast<size_t>(index) < info.size() ? info[index] : CString();
}

bool CWifiPageRules::passesNameGate(const std::vector<CString>& info)
{
    const CString firmware = infoString(info, kWifiInfoFirmware);
    return !firmware.IsEmpty() && CWifiReplies::passesGate(firmware, kWifiNameGate);
}

CString CWifiPageRules::sessionDisplayName(const CString& name)
{
    // The length is checked before Mid so a short name gives empty parts; "24051203" becomes
    // "2024-05-12 Run03".
    const auto part = [&name](int start) { return name.GetLength() > start ? name.Mid(start, 2) : CString(); };
    CString text;
    text.Format(L"20%s-%s-%s Run%s", part(0), part(2), part(4), part(6));
    return text;
}

WifiSummaryCells_S CWifiPageRules::summaryCells(const CString& summary, const CString& firmware)
{
    WifiSummaryCells_S cells;
    if (firmware.IsEmpty() || !CWifiReplies::passesGate(firmware, kWifiNameGate))
        return cells;
    const int at = summary.Find(L'@');
    if (at < 0)
    {
        // Without an '@' there is no time to split off, so the whole text goes into the lap cell
        // and the time stays empty.
        cells.bestNo = summary;
        return cells;
    }
    cells.bestTime = summary.Left(at);
    cells.bestNo = summary.Mid(at);
    return cells;
}

int CWifiPageRules::usedPercent(const CString& text)
{
    const wchar_t* p = text.GetString();
    // Testing the first character shuts out the sign and the leading space that leadingNumber
    // would accept, so the result cannot be negative: "-5" gives 0 and "250" gives 100.
    if (!std::iswdigit(static_cast<wint_t>(*p)))
        return 0;
    return static_cast<int>(std::min<long long>(100, leadingNumber(text)));
}

WifiFirmwareFlags_S CWifiPageRules::newerFirmware(const std::vector<CString>& info, const WiFiModelVer_S& newest)
{
    WifiFirmwareFlags_S flags;
    // As texts, "0.03.9" ranks above "0.03.10". A string missing from the reply is empty and ranks
    // below any non-empty version.
    flags.application = std::wcscmp(newest.ap.GetString(), infoString(info, kWifiInfoFirmware).GetString()) > 0;
    flags.bootLoader = std::wcscmp(newest.bl.GetString(), infoString(info, kWifiInfoBootLoader).GetString()) > 0;
    flags.font = newest.font > leadingNumber(infoString(info, kWifiInfoFont));
    return flags;
}

int CWifiPageRules::firmwareDoneMessage(const WifiFirmwareFlags_S& uploaded)
{
    return uploaded.font && !uploaded.application && !uploaded.bootLoader ? 1076 : 1075;
}

bool CWifiPageRules::trackUpdateOffered(const std::vector<CString>& info, const CString& newestTrack)
{
    // The gate comes first because a short reply has an empty map version, which would rank below
    // any non-empty newest one.
    return passesNameGate(info) &&
           std::wcscmp(newestTrack.GetString(), infoString(info, kWifiInfoTrackMaps).GetString()) > 0;
}

bool CWifiPageRules::isSafeTrackTag(const CString& tag)
{
    // "/C_BEACON/TRACKMAP/" + tag + ".bin" and its NUL within the device's path field.
    const size_t longest = kWifiMoveFieldBytes - 1 - 19 - 4;
    const std::wstring& s = tag.str();
    // The limit works out at 104 characters. With no '/', '\' or '.' allowed, a tag cannot step
    // into another folder; the ranges are spelled out because iswalnum depends on the locale.
    return !s.empty() && s.size() <= longest && std::all_of(s.begin(), s.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' ||
               c == L'-';
    });
}

std::vector<int> CWifiPageRules::beaconFileNumbers(int64_t nowSeconds, size_t count)
{
    constexpr int64_t kRange = 100000;
    std::vector<int> numbers;
    // The remainder of a negative number is negative in C++, so the range is added and the
    // remainder taken again: -1 becomes 99999.
    const int64_t start = ((nowSeconds % kRange) + kRange) % kRange;
    // Beyond 100000 files the numbers would repeat, so the list stops there and can be shorter
    // than count. Starting from 99999, three files get 99999, 0 and 1.
    for (size_t i = 0; i < std::min<size_t>(count, kRange); ++i)
        numbers.push_back(static_cast<int>((start + static_cast<int64_t>(i)) % kRange));
    return numbers;
}

int CWifiPageRules::sessionBarWhile(int index, int count, double fraction)
{
    if (count <= 0)
        return 0;
    // The step is rounded down, so the bar cannot overtake sessionBarAfter: with 3 sessions it is
    // 33, and session 1 half done shows 33 + 16.5, cut to 49.
    const int step = 100 / count;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return static_cast<int>(static_cast<double>(step * index) + step * clamped);
}

int CWifiPageRules::sessionBarAfter(int index, int count)
{
    return index + 1 >= count ? 100 : percentOf(index + 1, count);
}

int CWifiPageRules::trackBarAfter(int index, int count)
{
    // Unlike sessionBarAfter this counts from index, not index + 1: four files give 0, 25, 50 and
    // then 100.
    return index + 1 >= count ? 100 : percentOf(index, count);
}

CString CWifiPageRules::progressText(const CString& label, int done, int count)
{
    CString text;
    text.Format(L"%s (%d / %d)", label, done, count);
    return text;
}
