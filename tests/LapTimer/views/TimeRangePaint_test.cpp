// The range slider's painting on the recording surface (text 7 x 14 pixels a character).
#include "TimeRangePaint.h"

#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<TimeRangePoint_S> points(int n, int64_t first = 1704196800)
{
    std::vector<TimeRangePoint_S> out;
    for (int i = 0; i < n; ++i)
        out.push_back({first + i, 0});
    return out;
}

const CRecordingCanvas::Op_S* textOp(const CRecordingCanvas& c, const wchar_t* text)
{
    for (const auto& op : c.ops)
    {
        if (op.kind == CRecordingCanvas::TEXT && op.text.str() == text)
            return &op;
    }
    return nullptr;
}
} // namespace

TEST(TimeRangePaintTest, ThumbsLabelsAndButtonsFollowTheRange)
{
    CSliderRange range;
    const std::vector<TimeRangePoint_S> pts = points(1000);
    range.setCount(1000);
    CRecordingCanvas canvas;
    TimeRangeLayout_S layout = paintTimeRange(canvas, range, pts, 28800, 520, 80, timeRangeLegends());
    ASSERT_TRUE(layout.hasPoints);
    EXPECT_EQ(range.finish(), 999);
    EXPECT_EQ(layout.startThumb.x, 8);
    EXPECT_EQ(layout.finishThumb.x, 508);
    EXPECT_EQ(layout.startThumb.y, 10);
    EXPECT_EQ(layout.startThumb.h, 40) << "from q - 10 to bottom - 2q + 10";

    // The start label begins at its thumb; the finish label would pass the right edge, so it
    // ends at its thumb.
    const CRecordingCanvas::Op_S* start = textOp(canvas, L"2024/01/02 20:00:00.0");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->coords[0], 10);
    const CRecordingCanvas::Op_S* finish = textOp(canvas, L"2024/01/02 20:16:39.0");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->coords[0], 510 - 21 * 7);

    // " Start " is 7 characters (49 px) from the channel's left; its buttons after it.
    EXPECT_EQ(layout.buttons[0].x, 10 + 49 + 2);
    EXPECT_EQ(layout.buttons[1].x, 10 + 49 + 22);
    EXPECT_EQ(layout.buttons[2].x, 10 + 49 + 46 + 56 + 1);

    // Near the right end the start label ends at its thumb; near the left end the finish label
    // begins at its thumb.
    ASSERT_TRUE(range.dragTo(CSliderRange::kDragStart, 459));
    ASSERT_EQ(range.start(), 898);
    CRecordingCanvas right;
    paintTimeRange(right, range, pts, 0, 520, 80, timeRangeLegends());
    const CRecordingCanvas::Op_S* flipped = textOp(right, L"2024/01/02 12:14:58.0");
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->coords[0], 459 - 147);

    CSliderRange left;
    left.setCount(1000);
    left.layout(0, 0, 520, 80);
    ASSERT_TRUE(left.dragTo(CSliderRange::kDragFinish, 100));
    ASSERT_EQ(left.finish(), 180);
    CRecordingCanvas leftCanvas;
    paintTimeRange(leftCanvas, left, pts, 0, 520, 80, timeRangeLegends());
    const CRecordingCanvas::Op_S* early = textOp(leftCanvas, L"2024/01/02 12:03:00.0");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->coords[0], 100);
}

TEST(TimeRangePaintTest, NoPointsOrNoWidthDrawOnlyTheChannel)
{
    CSliderRange range;
    CRecordingCanvas canvas;
    const TimeRangeLayout_S layout = paintTimeRange(canvas, range, {}, 0, 520, 80, timeRangeLegends());
    EXPECT_FALSE(layout.hasPoints);
    EXPECT_EQ(canvas.ops.size(), 2u) << "background and channel";

    range.setCount(50);
    CRecordingCanvas narrow;
    const TimeRangeLayout_S tiny = paintTimeRange(narrow, range, points(50), 0, 0, 0, timeRangeLegends());
    EXPECT_TRUE(tiny.hasPoints);
    EXPECT_EQ(range.indexAt(5), 0);
}
