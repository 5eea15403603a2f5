// The decisions of the WiFi device window's pages, on the device replies' texts.
#include "WifiPageRules.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
// Builds the string list of a device information reply, with the entries not named here left
// empty. Its ten places must cover the highest kWifiInfo index used below.
std::vector<CString> info(const CString& bl, const CString& ap, const CString& font, const CString& maps = L"")
{
    std::vector<CString> strings(10);
    strings[kWifiInfoBootLoader] = bl;
    strings[kWifiInfoFirmware] = ap;
    strings[kWifiInfoFont] = font;
    strings[kWifiInfoTrackMaps] = maps;
    strings[kWifiInfoModel] = L"VX-5200RR";
    return strings;
}

TEST(WifiPageRules, SessionTextsFollowTheNameAndTheFirmware)
{
    // Two digits each for year, month and day, then the run number: 24 06 01 03.
    EXPECT_EQ(CString(L"2024-06-01 Run03"), CWifiPageRules::sessionDisplayName(L"24060103"));
    // A name that is too short is not refused: with five characters the day keeps the one digit
    // there is and the run number stays empty.
    EXPECT_EQ(CString(L"2024-06-0 Run"), CWifiPageRules::sessionDisplayName(L"24060"));

    struct Row_S
    {
        const wchar_t* summary;
        const wchar_t* firmware;
        const wchar_t* time;
        const wchar_t* lap;
    };
    // The text is split before the '@', which stays with the lap. Without an '@' the whole text
    // goes to the lap cell. Firmware 0.03.49, or an unknown version, leaves both cells empty
    // whatever the summary says.
    const Row_S rows[] = {
        {L"1:02.345@Lap7", L"0.03.56", L"1:02.345", L"@Lap7"},
        {L"----@Lap--", L"0.03.60", L"----", L"@Lap--"},
        {L"Lap7", L"0.03.56", L"", L"Lap7"},
        {L"1:02.345@Lap7", L"0.03.49", L"", L""},
        {L"1:02.345@Lap7", L"", L"", L""},
    };
    for (const Row_S& row : rows)
    {
        SCOPED_TRACE(row.summary);
        const WifiSummaryCells_S cells = CWifiPageRules::summaryCells(row.summary, row.firmware);
        EXPECT_EQ(CString(row.time), cells.bestTime);
        EXPECT_EQ(CString(row.lap), cells.bestNo);
    }
}

TEST(WifiPageRules, ShortRepliesAndOddStorageTextsFailSafely)
{
    // The firmware version is the second string, so a reply with one string or none has no version
    // to compare and must fail the gate without an access past the end.
    EXPECT_FALSE(CWifiPageRules::passesNameGate({L"1.0"}));
    EXPECT_FALSE(CWifiPageRules::passesNameGate({}));
    EXPECT_TRUE(CWifiPageRules::passesNameGate({L"1.0", L"0.03.56"}));
    EXPECT_EQ(CString(), CWifiPageRules::infoString({L"a"}, kWifiInfoModel));

    // The leading digits count and what follows them is ignored. A text that does not begin with a
    // digit, even one with a leading blank, gives 0, and 250 is held at 100.
    const std::pair<const wchar_t*, int> storage[] = {{L"57", 57}, {L"57%", 57}, {L"", 0}, {L" 5", 0},
                                                      {L"x9", 0},  {L"250", 100}};
    for (const auto& [text, percent] : storage)
        EXPECT_EQ(percent, CWifiPageRules::usedPercent(text)) << text;
}

TEST(WifiPageRules, FirmwarePartsCompareAsTextsAndTheFontAsANumber)
{
    WiFiModelVer_S newest;
    newest.ap = L"0.03.60";
    newest.bl = L"1.02";
    newest.font = 9;
    // Only the application is behind here, 0.03.56 against 0.03.60; an equal boot loader or font
    // is not an update.
    WifiFirmwareFlags_S flags = CWifiPageRules::newerFirmware(info(L"1.02", L"0.03.56", L"9"), newest);
    EXPECT_TRUE(flags.application);
    EXPECT_FALSE(flags.bootLoader);
    EXPECT_FALSE(flags.font);
    EXPECT_EQ(1075, CWifiPageRules::firmwareDoneMessage(flags));

    // 12 beats 9 though the text "12" sorts first; the font alone asks for the device's setting.
    newest.ap = L"0.03.56";
    newest.font = 12;
    flags = CWifiPageRules::newerFirmware(info(L"1.02", L"0.03.56", L"9"), newest);
    // Compared as one tuple so that a failure shows the three flags together. The font being the
    // only part set is what turns the message from 1075 into 1076.
    EXPECT_EQ(std::make_tuple(false, false, true), std::make_tuple(flags.application, flags.bootLoader, flags.font));
    EXPECT_EQ(1076, CWifiPageRules::firmwareDoneMessage(flags));

    // Dotted versions are texts: 0.9.1 counts as newer than 0.10.1.
    newest.ap = L"0.9.1";
    newest.font = 0;
    // The first difference is at the third character, where '9' sorts after '1'.
    EXPECT_TRUE(CWifiPageRules::newerFirmware(info(L"1.02", L"0.10.1", L"9"), newest).application);
    // A model without a row offers nothing.
    EXPECT_FALSE(CWifiPageRules::newerFirmware(info(L"1.02", L"0.03.56", L"9"), WiFiModelVer_S{}).any());

    // An update is offered when the device's maps are older and its firmware passes a gate. The
    // third check repeats the first one's map versions with firmware 0.03.49, so the refusal there
    // comes from the firmware alone.
    EXPECT_TRUE(CWifiPageRules::trackUpdateOffered(info(L"", L"0.03.56", L"", L"1.00.01"), L"1.00.02"));
    EXPECT_FALSE(CWifiPageRules::trackUpdateOffered(info(L"", L"0.03.56", L"", L"1.00.02"), L"1.00.02"));
    EXPECT_FALSE(CWifiPageRules::trackUpdateOffered(info(L"", L"0.03.49", L"", L"1.00.01"), L"1.00.02"));
}

TEST(WifiPageRules, TrackTagsReachTheDeviceOnlyAsPlainShortNames)
{
    for (const wchar_t* tag : {L"SPA_01", L"nurb-2"})
        EXPECT_TRUE(CWifiPageRules::isSafeTrackTag(tag)) << tag;
    // Separators, dots and blanks could change the path a tag becomes part of. The accented
    // letters show that being a letter is not enough; it has to be a plain ASCII one.
    for (const wchar_t* tag : {L"", L"../x", L"a/b", L"a b", L"\u00e9t\u00e9"})
        EXPECT_FALSE(CWifiPageRules::isSafeTrackTag(tag)) << tag;
    // 104 characters is the longest tag accepted, checked on both sides of the limit.
    EXPECT_TRUE(CWifiPageRules::isSafeTrackTag(CString(std::wstring(104, L'a'))));
    EXPECT_FALSE(CWifiPageRules::isSafeTrackTag(CString(std::wstring(105, L'a'))));
}

TEST(WifiPageRules, BeaconNumbersDifferWithinOneSecondAndWrap)
{
    // The number is the time in seconds modulo 100000, and further files of the same call count on
    // from it: 1700023456 gives 23456, then 23457. After 99999 comes 0, so five digits are enough.
    EXPECT_EQ((std::vector<int>{23456, 23457}), CWifiPageRules::beaconFileNumbers(1700023456, 2));
    EXPECT_EQ((std::vector<int>{99999, 0}), CWifiPageRules::beaconFileNumbers(199999, 2));
}

TEST(WifiPageRules, BarPositionsOfTheTransfers)
{
    // One finished session of three counts 33 and half of the next adds 16, which makes 49 and not
    // the 50 that 1.5 / 3 would give.
    EXPECT_EQ(49, CWifiPageRules::sessionBarWhile(1, 3, 0.5));
    EXPECT_EQ(0, CWifiPageRules::sessionBarWhile(0, 3, 0.0));
    // The first argument is the index of the session just finished, counted from 0. The last one
    // must give 100, not the 99 that three times 33 would add up to.
    const int afterSessions[] = {CWifiPageRules::sessionBarAfter(0, 3), CWifiPageRules::sessionBarAfter(1, 3),
                                 CWifiPageRules::sessionBarAfter(2, 3)};
    EXPECT_EQ((std::vector<int>{33, 66, 100}), std::vector<int>(std::begin(afterSessions), std::end(afterSessions)));
    // The maps' bar lags one step behind the sessions' bar: it is still 0 after the first map and
    // 33 after the second, then jumps to 100 with the last.
    const int afterMaps[] = {CWifiPageRules::trackBarAfter(0, 3), CWifiPageRules::trackBarAfter(1, 3),
                             CWifiPageRules::trackBarAfter(2, 3)};
    EXPECT_EQ((std::vector<int>{0, 33, 100}), std::vector<int>(std::begin(afterMaps), std::end(afterMaps)));
}
} // namespace
