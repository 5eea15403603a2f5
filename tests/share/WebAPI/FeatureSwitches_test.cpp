/*
 * Checks how parseFeatureSwitches applies "KEY: VALUE" lines to a FeatureSwitches_S, whose two
 * switches start on and change only where a line names one of them exactly.
 */
#include "FeatureSwitches.h"

#include <gtest/gtest.h>

TEST(FeatureSwitches, OnlyExactKeysWithValueEnableTurnASwitchOn)
{
    struct
    {
        // A known key with a value other than exactly ENABLE switches off, so "ENABLE " and
        // "enable" both give false. The separator needs its blank, and the last line for a key
        // wins.
        const wchar_t* text;
        bool trackPng;
        bool userLogin;
    } cases[] = {
        {L"TRACK_PNG: DISABLE\nUSER_LOGIN: ENABLE\n", false, true},
        {L"TRACK_PNG: DISABLE\r\nUSER_LOGIN: DISABLE\r\n", false, false},
        {L"TRACK_PNG:DISABLE\ntrack_png: DISABLE\n: DISABLE", true, true},
        {L"TRACK_PNG: ENABLE \nUSER_LOGIN: enable", false, false},
        {L"TRACK_PNG: DISABLE\nTRACK_PNG: ENABLE", true, true},
        {L" TRACK_PNG: DISABLE\nUSER_LOGIN : DISABLE\nUSER_LOGIN: DISABLE: x", true, false},
        {L"", true, true},
    };
    for (const auto& c : cases)
    {
        FeatureSwitches_S switches;
        parseFeatureSwitches(c.text, switches);
        EXPECT_EQ(switches.trackPng, c.trackPng) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(switches.userLogin, c.userLogin) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(FeatureSwitches, LinesWithoutAKeyLeaveEarlierValues)
{
    FeatureSwitches_S switches;
    // Starts from a non-default value, so a parser that reset the switches first would be noticed.
    switches.userLogin = false;
    parseFeatureSwitches(L"OTHER: ENABLE\nno separator here\n", switches);
    EXPECT_TRUE(switches.trackPng);
    EXPECT_FALSE(switches.userLogin);
}
