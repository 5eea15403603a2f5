// Channel titles, the y-scale search with its grid labels, x tick steps and elapsed-time texts.

#include "ChartChannels.h"

#include <gtest/gtest.h>

TEST(ChartChannels, TitlesAndScales)
{
    EXPECT_EQ(CString(L"Spd. (km/h)"), CChartChannels::title(CHANNEL_SPEED, 0));
    EXPECT_EQ(CString(L"Spd. Diff (mph)"), CChartChannels::title(CHANNEL_SPEED_DIFF, 1));
    EXPECT_EQ(CString(L"Alt. (ft)"), CChartChannels::title(CHANNEL_ALTITUDE, 2));
    EXPECT_EQ(CString(L"Time"), CChartChannels::title(CHANNEL_TIME, 1));
    EXPECT_EQ(CString(L"Time Diff (sec)"), CChartChannels::title(CHANNEL_TIME_DIFF, 0));
    EXPECT_EQ(CString(L"undefined!!"), CChartChannels::title(7, 0));
    EXPECT_EQ(100, CChartChannels::scale(CHANNEL_ACCEL));
    EXPECT_EQ(1000, CChartChannels::scale(CHANNEL_TIME_DIFF));
    EXPECT_EQ(1, CChartChannels::scale(CHANNEL_ALTITUDE));
}

TEST(ChartChannels, ScaleSearchAndLabels)
{
    struct Case
    {
        int channel;
        int64_t min, max;
        ChartRowCfg_S cfg;
        int64_t base, step;
        int count;
        std::vector<const wchar_t*> labels;
    };
    const Case cases[] = {
        {CHANNEL_SPEED, 0, 17000, {}, 0, 5000, 4, {L"0", L"50", L"100", L"150"}},
        {CHANNEL_TIME_DIFF, -1500, 2300, {}, -1500, 1000, 4, {L"-1.5", L"-0.5", L"0.5", L"1.5"}},
        // Automatic minimum above 0: the base climbs to the last step at or below the minimum.
        {CHANNEL_SPEED, 4500, 17000, {}, 4000, 4000, 4, {L"40", L"80", L"120", L"160"}},
        {CHANNEL_TIME, 0, 95000, {}, 0, 30000, 4, {L"00:00", L"00:30", L"01:00", L"01:30"}},
        // Manual axis 50..200 km/h every 25: the minimum is given in km/h like the dialog shows it.
        {CHANNEL_SPEED,
         0,
         20000,
         {1, 200, 50, 25},
         5000,
         2500,
         6,
         {L"50", L"75", L"100", L"125", L"150", L"175"}},
        // Fixed minimum without a step: the first candidate that spans the maximum in four.
        {CHANNEL_ALTITUDE, 0, 1000, {1, 0, 100, 0}, 100, 250, 4, {L"100", L"350", L"600", L"850"}},
        // No candidate fits: the widest one still gives a grid.
        {CHANNEL_ACCEL, 0, 1000000, {1, 0, 0, 0}, 0, 10000, 100, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.max);
        const ChartScale_S s = CChartChannels::findScale(c.channel, c.min, c.max, c.cfg);
        EXPECT_EQ(c.base, s.base);
        EXPECT_EQ(c.step, s.step);
        EXPECT_EQ(c.count, s.count);
        if (c.labels.empty())
            continue;
        const std::vector<CString> labels = CChartChannels::labels(c.channel, s);
        ASSERT_EQ(c.labels.size(), labels.size());
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(CString(c.labels[i]), labels[i]);
    }
    EXPECT_EQ(10u, CChartChannels::labels(CHANNEL_ACCEL, {0, 100, 40}).size());
}

TEST(ChartChannels, TickSteps)
{
    EXPECT_EQ(10000, CChartChannels::tickStep(true, 95000, 600, 0));
    EXPECT_EQ(1000, CChartChannels::tickStep(true, 5000, 600, 0));
    EXPECT_EQ(500, CChartChannels::tickStep(false, 3000, 600, 0));
    // Nothing in the table is large enough: the step stays.
    EXPECT_EQ(77, CChartChannels::tickStep(true, int64_t(1) << 40, 600, 77));
}

TEST(ChartChannels, ElapsedTexts)
{
    struct Case
    {
        int ms;
        bool fraction;
        int digits;
        const wchar_t* text;
    };
    const Case cases[] = {{83456, true, 3, L"01:23.456"},   {83456, true, 1, L"01:23.4"},
                          {3723000, false, 0, L"01:02:03"}, {3723456, true, 3, L"01:02:03.456"},
                          {59999, false, 0, L"00:59"},      {-5, true, 3, L"00:00.000"},
                          {83056, true, 3, L"01:23.056"}};
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text), formatElapsedMs(c.ms, c.fraction, c.digits)) << c.ms;
}
