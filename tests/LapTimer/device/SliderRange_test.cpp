/*
 * Checks how the slider converts between point numbers and pixels, how far its two thumbs may
 * move, and the text and place of their labels. The shared range has two points to a pixel, so
 * drags land on even point numbers while steps move by one.
 */
#include "SliderRange.h"

#include <gtest/gtest.h>

namespace
{
// 1000 points on a 500-pixel channel (client 520 wide, 80 high).
CSliderRange thousandOnFiveHundred()
{
    CSliderRange r;
    r.setCount(1000);
    r.layout(0, 0, 520, 80);
    return r;
}
} // namespace

TEST(SliderRangeTest, LayoutPutsTheRangeOverTheWholeSession)
{
    CSliderRange r = thousandOnFiveHundred();
    EXPECT_EQ(r.start(), 0);
    EXPECT_EQ(r.finish(), 999);
    EXPECT_EQ(r.channelLeft(), 10);
    EXPECT_EQ(r.channelRight(), 510);
    EXPECT_EQ(r.channelTop(), 20);
    EXPECT_EQ(r.channelBottom(), 40);
    EXPECT_EQ(r.xOf(0), 10);
    // 10 + 500 * 500 / 1000 = 260. The same sum would put point 999 on 509, so the last point
    // needs its own rule.
    EXPECT_EQ(r.xOf(500), 260);
    EXPECT_EQ(r.xOf(998), 509);
    EXPECT_EQ(r.xOf(999), 510) << "the last point on the channel's end";
}

TEST(SliderRangeTest, DragsKeepTheThumbsMoreThanAHundredPointsApart)
{
    CSliderRange r = thousandOnFiveHundred();
    EXPECT_TRUE(r.dragTo(CSliderRange::kDragStart, 260));
    EXPECT_EQ(r.start(), 500);

    EXPECT_TRUE(r.dragTo(CSliderRange::kDragFinish, 311)); // point 602
    EXPECT_EQ(r.finish(), 602);
    EXPECT_FALSE(r.dragTo(CSliderRange::kDragFinish, 310)) << "point 600 is too close";
    EXPECT_TRUE(r.stepFinish(-1));
    EXPECT_EQ(r.finish(), 601);
    // 600 would leave a gap of exactly 100; a refused move leaves the thumb where it was.
    EXPECT_FALSE(r.stepFinish(-1));
    EXPECT_EQ(r.finish(), 601);
    EXPECT_FALSE(r.stepStart(1)) << "501 is not below 601 - 100";
    EXPECT_TRUE(r.stepStart(-1));
    EXPECT_EQ(r.start(), 499);
    EXPECT_FALSE(r.dragTo(CSliderRange::kDragNone, 100));
}

TEST(SliderRangeTest, SmallSessionsAndEmptyChannelsNeverMove)
{
    CSliderRange r;
    // Points 0 to 99 are at most 99 apart, so no move can keep the gap.
    r.setCount(100);
    r.layout(0, 0, 520, 80);
    for (int x : {10, 100, 300, 510})
    {
        EXPECT_FALSE(r.dragTo(CSliderRange::kDragStart, x));
        EXPECT_FALSE(r.dragTo(CSliderRange::kDragFinish, x));
    }
    EXPECT_FALSE(r.stepStart(1));
    EXPECT_FALSE(r.stepStart(-1));
    EXPECT_FALSE(r.stepFinish(1));
    EXPECT_FALSE(r.stepFinish(-1));
    EXPECT_EQ(r.start(), 0);
    EXPECT_EQ(r.finish(), 99);

    CSliderRange narrow;
    narrow.setCount(1000);
    // Margins of 10 on both sides leave a channel 0 pixels wide, which cannot serve as a divisor.
    narrow.layout(0, 0, 20, 80);
    EXPECT_EQ(narrow.indexAt(15), 0);

    CSliderRange none;
    none.layout(0, 0, 520, 80);
    EXPECT_EQ(none.finish(), 0);
    EXPECT_EQ(none.indexAt(300), 0);
}

TEST(SliderRangeTest, LabelsShowUtcPlusOffsetAndFlipAtTheEdges)
{
    // 2024-01-02 12:00:00 UTC
    EXPECT_EQ(CSliderRange::label(1704196800, 0, 28800), "2024/01/02 20:00:00.0");
    EXPECT_EQ(CSliderRange::label(1704196800, 250, -3600), "2024/01/02 11:00:00.250");

    EXPECT_EQ(CSliderRange::startLabelLeft(100, 150, 520), 100);
    // 400 + 150 passes 520, so the label flips to 400 - 150.
    EXPECT_EQ(CSliderRange::startLabelLeft(400, 150, 520), 250) << "ends at the thumb";
    EXPECT_EQ(CSliderRange::finishLabelLeft(400, 150, 0), 250);
    // 100 - 150 is below 0, so this one flips to the right.
    EXPECT_EQ(CSliderRange::finishLabelLeft(100, 150, 0), 100) << "begins at the thumb";
}
