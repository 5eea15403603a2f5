/*
 * Decodes the loggers' reply packets into strings, session entries and data ranges, checking the
 * received size before reading. The packets come in whole, with their 4-byte head, and nothing is
 * kept between calls. An entry read by sessionEntry goes to sessionSummary, whose '@' form is what
 * CWifiPageRules::summaryCells splits again.
 */
#include "WifiReplies.h"

#include "LapTimeFormat.h"
#include "Platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <wchar.h>

namespace
{
CString narrowText(const uint8_t* p, size_t count)
{
    std::wstring wide;
    codepage::toWide(std::string_view(reinterpret_cast<const char*>(p), count), codepage::ansi, wide);
    return CString(std::move(wide));
}
} // namespace

bool CWifiReplies::deviceInfoStrings(const wifiBytes_S& reply, std::vector<CString>& out)
{
    out.clear();
    // A reply without room for anything after the status byte counts as an empty list, not as a
    // failure.
    if (reply.size() < kWifiHeadBytes + 1)
        return true;
    // Bytes 5 to n+3: the payload after the status byte.
    const size_t end = std::min(reply.size(), kWifiHeadBytes + CWifiFrame::readU16(reply.data() + 2));
    size_t start = kWifiHeadBytes + 1;
    for (size_t i = start; i < end; ++i)
    {
        if (reply[i] != 0)
            continue;
        // The check runs when a further string ends, so exactly 32 strings pass and the 33rd
        // discards them all.
        if (out.size() == kMaxInfoStrings)
        {
            out.clear();
            return false;
        }
        // Two NULs in a row add an empty string, which keeps the later strings at their fixed
        // numbers.
        out.push_back(narrowText(reply.data() + start, i - start));
        start = i + 1;
    }
    return true;
}

bool CWifiReplies::isEmptySessionList(const wifiBytes_S& reply)
{
    return reply.size() >= 7 && reply[5] == 0 && reply[6] == 0;
}

bool CWifiReplies::sessionEntry(const wifiBytes_S& reply, WifiSessionEntry_S& out)
{
    // The last field read is the 4-byte lap time at offset 19, so 23 bytes are the least that hold
    // an entry.
    if (reply.size() < 23)
        return false;
    const uint8_t* name = reply.data() + 9;
    // A name that fills all 8 bytes has no NUL, so the search is bounded and 8 is the fallback
    // length.
    const auto nameEnd = static_cast<const uint8_t*>(std::memchr(name, 0, 8));
    out.name = narrowText(name, nameEnd ? static_cast<size_t>(nameEnd - name) : 8);
    out.bestLap = static_cast<int16_t>(CWifiFrame::readU16(reply.data() + 17));
    const uint32_t bits = CWifiFrame::readU32(reply.data() + 19);
    // readU32 has already put the big-endian bytes in order; memcpy then reinterprets the bits as
    // a float without breaking the aliasing rules.
    std::memcpy(&out.bestLapSeconds, &bits, sizeof bits);
    return true;
}

CString CWifiReplies::sessionSummary(const WifiSessionEntry_S& entry)
{
    // NaN counts as no lap as well.
    if (!(entry.bestLapSeconds > 0.0f))
        return CString(L"----@Lap--");
    CString text;
    text.Format(L"%s@Lap%d", formatLapTime(entry.bestLapSeconds).GetString(), entry.bestLap);
    return text;
}

void CWifiReplies::packetData(const wifiBytes_S& packet, bool newForm, const uint8_t*& data, size_t& count)
{
    const size_t offset = newForm ? 10 : 8;
    data = nullptr;
    count = 0;
    if (packet.size() <= offset)
        return;
    const size_t stated = CWifiFrame::readU16(packet.data() + 2);
    const size_t before = offset - kWifiHeadBytes;
    data = packet.data() + offset;
    // The stated length also counts the bytes between head and data: in the new form 1030 - 6
    // leaves 1024. The comparison keeps the unsigned subtraction from wrapping when the stated
    // length is smaller than that.
    count = stated > before ? std::min(stated - before, packet.size() - offset) : 0;
}

bool CWifiReplies::passesGate(const CString& firmware, const wchar_t* gate)
{
    return wcscmp(firmware.GetString(), gate) >= 0;
}

bool CWifiReplies::isSafeSessionName(const CString& name)
{
    const std::wstring& s = name.str();
    return !s.empty() && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    });
}
