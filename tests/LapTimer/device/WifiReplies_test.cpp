/*
 * Checks how CWifiReplies takes device replies apart: information strings, session entries and
 * their summaries, the data inside download packets, and the gates on versions and names. reply()
 * lays out a raw packet and can state a false length, and sessionReply() puts a session entry on
 * top of it. The tests feed these to the parsers and compare the result, with most attention to
 * lengths and counts that do not fit the bytes at hand.
 */
#include "WifiReplies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A reply of the group with the status and the payload after it; the length field says
// statedLength when given, else the real payload length.
wifiBytes_S reply(uint8_t group, uint8_t status, const std::string& rest, int statedLength = -1)
{
    // The length counts the status byte as well, hence the + 1. A stated length changes only the
    // field, never the bytes that follow, which lets a test send a packet that claims more or less
    // than it holds.
    const size_t n = statedLength >= 0 ? static_cast<size_t>(statedLength) : rest.size() + 1;
    wifiBytes_S r(5 + rest.size());
    r[0] = 0xFF;
    r[1] = group;
    r[2] = static_cast<uint8_t>(n >> 8);
    r[3] = static_cast<uint8_t>(n);
    r[4] = status;
    std::copy(rest.begin(), rest.end(), r.begin() + 5);
    return r;
}

// A session-list reply: count field, name (8 bytes), lap number, big-endian float.
wifiBytes_S sessionReply(uint16_t count, const std::string& name, uint16_t lap, float seconds)
{
    // Offsets here are 5 less than in the packet, as reply() adds the head and the status. The
    // zeros it starts with stand for bytes 2 and 3 and pad a name shorter than 8.
    std::string rest(18, '\0');
    rest[0] = static_cast<char>(count >> 8);
    rest[1] = static_cast<char>(count);
    // As many characters are replaced as are put in, so the string stays 18 long and the lap and
    // time keep their places.
    rest.replace(4, std::min<size_t>(name.size(), 8), name.substr(0, 8));
    rest[12] = static_cast<char>(lap >> 8);
    rest[13] = static_cast<char>(lap);
    uint32_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    // Highest byte first, whatever the host's byte order: 61.5f has the bits 0x42760000 and goes
    // out as 42 76 00 00.
    for (int i = 0; i < 4; ++i)
        rest[14 + i] = static_cast<char>(bits >> (24 - 8 * i));
    return reply(0xFB, 1, rest);
}

// Turns the strings into std::wstring for comparing with a plain list. The parser's verdict is
// passed on only when ok is given.
std::vector<std::wstring> infoOf(const wifiBytes_S& r, bool* ok = nullptr)
{
    std::vector<CString> strings;
    const bool good = CWifiReplies::deviceInfoStrings(r, strings);
    if (ok)
        *ok = good;
    std::vector<std::wstring> out;
    for (const CString& s : strings)
        out.push_back(s.str());
    return out;
}
} // namespace

// The strings need an explicit length, since std::string would otherwise stop at the first NUL.
// The first literal is in two pieces because "\0" directly followed by the digit 0 would be read
// as one octal escape.
TEST(WifiRepliesTest, DeviceInformationStrings)
{
    using V = std::vector<std::wstring>;
    // Two NULs in a row keep the following indices; the unterminated tail is dropped.
    EXPECT_EQ(infoOf(reply(0xFC, 1, std::string("1.0\0\0" "0.03.56\0tail", 17))), (V{L"1.0", L"", L"0.03.56"}));
    // Narrow device text is code page 1252.
    EXPECT_EQ(infoOf(reply(0xFC, 1, std::string("Kl\xe9o\0", 5))), (V{L"Kl\u00e9o"}));
    // The stated length bounds the strings, and so do the bytes received.
    EXPECT_EQ(infoOf(reply(0xFC, 1, std::string("AB\0CD\0", 6), 4)), (V{L"AB"}));
    // In the check before this one, a length of 4 covers the status and "AB" with its NUL, so "CD"
    // is left out. Here 0x8080 claims 32896 bytes where 7 arrived, and the bytes received set the
    // limit.
    EXPECT_EQ(infoOf(reply(0xFC, 1, std::string("AB\0CD\0", 6), 0x8080)), (V{L"AB", L"CD"}))
        << "a length with the high bit set is unsigned, not negative";

    std::string many;
    for (size_t i = 0; i < CWifiReplies::kMaxInfoStrings; ++i)
        many += std::string("x") + '\0';
    bool ok = false;
    EXPECT_EQ(infoOf(reply(0xFC, 1, many), &ok).size(), CWifiReplies::kMaxInfoStrings);
    EXPECT_TRUE(ok);
    // One string above the maximum refuses the whole reply; the list is not cut to the first
    // kMaxInfoStrings entries.
    EXPECT_TRUE(infoOf(reply(0xFC, 1, many + std::string("y") + '\0'), &ok).empty());
    EXPECT_FALSE(ok) << "an unauthenticated device cannot grow the list without bound";
}

TEST(WifiRepliesTest, SessionEntriesAndSummaries)
{
    // A time of zero or below means no best lap, and the summary then shows dashes even though the
    // entry keeps its lap number. Minutes appear only when there are any: 61.5 is 01:01.500 but 10
    // is 10.000. The lap number is read as signed 16-bit, so 65535 becomes -1.
    const struct
    {
        wifiBytes_S r;
        const wchar_t* name;
        int lap;
        const wchar_t* summary;
    } cases[] = {
        {sessionReply(3, "S0001", 4, 61.5f), L"S0001", 4, L"01:01.500@Lap4"},
        {sessionReply(3, "ABCDEFGH", 2, 0.0f), L"ABCDEFGH", 2, L"----@Lap--"},
        {sessionReply(3, "NEG", 2, -1.5f), L"NEG", 2, L"----@Lap--"},
        {sessionReply(3, "MAX", 65535, 10.0f), L"MAX", -1, L"10.000@Lap-1"},
    };
    for (const auto& c : cases)
    {
        WifiSessionEntry_S e;
        ASSERT_TRUE(CWifiReplies::sessionEntry(c.r, e)) << c.name;
        EXPECT_EQ(e.name.str(), c.name);
        EXPECT_EQ(e.bestLap, c.lap) << c.name;
        EXPECT_EQ(CWifiReplies::sessionSummary(e).str(), c.summary);
    }
    EXPECT_TRUE(CWifiReplies::isEmptySessionList(sessionReply(0, "", 0, 0)));
    // 256 is sent as 1, 0, so a check of the low byte alone would take this list for empty.
    EXPECT_FALSE(CWifiReplies::isEmptySessionList(sessionReply(256, "A", 0, 0)));

    wifiBytes_S cut = sessionReply(3, "S1", 1, 1.0f);
    // Without its last byte the time is incomplete, and the entry must be refused.
    cut.pop_back();
    WifiSessionEntry_S e;
    EXPECT_FALSE(CWifiReplies::sessionEntry(cut, e));
}

TEST(WifiRepliesTest, DownloadPacketDataInBothForms)
{
    // Data begins 8 bytes into a packet of the old form and 10 bytes into one of the new. A length
    // that ends before that point must give no data, not a count that wraps below zero, and one
    // that is too large is held to the bytes received.
    const struct
    {
        const char* what;
        wifiBytes_S packet;
        bool newForm;
        std::string data;
    } cases[] = {
        {"old form", reply(0xFB, 2, std::string("\0\0\0DATA", 7)), false, "DATA"},
        {"new form", reply(0xFB, 8, std::string("\0\0\0\0\0DATA", 9)), true, "DATA"},
        {"length beyond the bytes", reply(0xFB, 8, std::string("\0\0\0\0\0DA", 7), 900), true, "DA"},
        {"length shorter than the head", reply(0xFB, 8, std::string("\0\0\0\0\0DA", 7), 3), true, ""},
        {"packet without data", reply(0xFB, 2, std::string("\0\0", 2)), false, ""},
    };
    for (const auto& c : cases)
    {
        const uint8_t* data = nullptr;
        // 99 matches no row, so a call that left the count unwritten would be noticed.
        size_t count = 99;
        CWifiReplies::packetData(c.packet, c.newForm, data, count);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), c.data) << c.what;
    }
}

TEST(WifiRepliesTest, GatesAreOrdinalAndSessionNamesAreSafe)
{
    // Characters decide, not numbers: '5' sorts after '4', so 0.03.5 passes 0.03.49, while
    // 0.03.100 fails 0.03.56 because '1' sorts before '5'.
    EXPECT_TRUE(CWifiReplies::passesGate(L"0.03.5", L"0.03.49"));
    EXPECT_TRUE(CWifiReplies::passesGate(L"0.03.49", L"0.03.49"));
    EXPECT_FALSE(CWifiReplies::passesGate(L"0.03.48", L"0.03.49"));
    EXPECT_FALSE(CWifiReplies::passesGate(L"0.03.100", L"0.03.56"));
    EXPECT_FALSE(CWifiReplies::passesGate(L"", L"0.03.49"));

    for (const wchar_t* good : {L"S0001", L"a", L"ABCDEFGH"})
        EXPECT_TRUE(CWifiReplies::isSafeSessionName(good)) << good;
    // ABCDEFGHI has nine characters, one more than the name field of a session reply holds. The
    // others contain something besides plain letters and digits.
    for (const wchar_t* bad : {L"", L"../x", L"ABCDEFGHI", L"A B", L"a/b", L"\u00e9t\u00e9", L"."})
        EXPECT_FALSE(CWifiReplies::isSafeSessionName(bad)) << bad;
}
