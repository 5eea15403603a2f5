/*
 * Builds longitude/latitude boxes in several ways and compares min, max and the four corners, so a
 * change that moves the range without the corners is caught. expectAxisBox sends all six points of
 * a box through expectPoint. Construction comes first, then the two containment modes, then
 * intersection, and last growth by a point or by another box. In the growth tests the returned
 * bool tells whether the box changed, and a default-built box serves as the empty case.
 */
#include "zqGeoBox.h"

#include <gtest/gtest.h>

namespace
{
// Compares without tolerance, so the coordinates must come back exactly as stored; what names the
// failing point in the message.
void expectPoint(const zqGeoPoint_C& p, double lon, double lat, const char* what)
{
    EXPECT_EQ(p.lon, lon) << what;
    EXPECT_EQ(p.lat, lat) << what;
}

// Fixes the corner order of an axis-aligned box: from min along the lon1 side, across at lat2,
// then back down the lon2 side, so neighbours in the array share an edge.
void expectAxisBox(const zqGeoBox_C& box, double lon1, double lat1, double lon2, double lat2)
{
    expectPoint(box.min, lon1, lat1, "min");
    expectPoint(box.max, lon2, lat2, "max");
    expectPoint(box.corners[0], lon1, lat1, "corner 0");
    expectPoint(box.corners[1], lon1, lat2, "corner 1");
    expectPoint(box.corners[2], lon2, lat2, "corner 2");
    expectPoint(box.corners[3], lon2, lat1, "corner 3");
}
} // namespace

TEST(zqGeoBox, RangeFromTwoCornersIsPutInOrder)
{
    const zqGeoBox_C box(zqGeoPoint_C(2, 2), zqGeoPoint_C(1, 1));
    expectAxisBox(box, 1, 1, 2, 2);
    EXPECT_TRUE(box.isValid());
    EXPECT_FALSE(box.isPoint());

    zqGeoBox_C copy;
    copy = box;
    expectAxisBox(copy, 1, 1, 2, 2);

    const zqGeoBox_C empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.isPoint());
    EXPECT_FALSE(zqGeoBox_C(zqGeoPoint_C(1, 1), zqGeoPoint_C(1, 5)).isValid()); // no width
    EXPECT_TRUE(zqGeoBox_C(zqGeoPoint_C(1, 1), zqGeoPoint_C(1, 1)).isPoint());
    // Longitude 181 lies beyond 180, which makes an otherwise proper range invalid.
    EXPECT_FALSE(zqGeoBox_C(zqGeoPoint_C(1, 1), zqGeoPoint_C(181, 2)).isValid());
}

TEST(zqGeoBox, BoundingTestIncludesTheBorderAndExactTestFollowsTheQuadrilateral)
{
    // A diamond: its bounding box is [-1, 1] x [-1, 1].
    const zqGeoBox_C diamond(1, 0, 0, 1, -1, 0, 0, -1);
    // The bounds come from the points (1, 0), (0, 1), (-1, 0) and (0, -1), none of which is itself
    // a corner of the bounds.
    expectPoint(diamond.min, -1, -1, "min");
    expectPoint(diamond.max, 1, 1, "max");
    struct Case_S
    {
        double lon, lat;
        bool inBounds, inShape;
    };
    // The shape is |lon| + |lat| <= 1: (0.4, 0.4) sums to 0.8 and is inside, (0.6, 0.6) sums to
    // 1.2 and is in the bounds only. No case lies on a slanted edge.
    const Case_S cases[] = {
        {0, 0, true, true},       {0.4, 0.4, true, true},    {0.6, 0.6, true, false},
        {0.9, -0.9, true, false}, {1, 1, true, false},       {-1, -1, true, false},
        {-0.2, 0.7, true, true},  {1.0001, 0, false, false}, {0, -1.2, false, false},
    };
    for (const Case_S& c : cases)
    {
        EXPECT_EQ(diamond.containsLonLat(c.lon, c.lat, false), c.inBounds) << c.lon << "," << c.lat;
        EXPECT_EQ(diamond.containsLonLat(c.lon, c.lat, true), c.inShape) << c.lon << "," << c.lat;
        EXPECT_EQ(diamond.contains(zqGeoPoint_C(c.lon, c.lat), false), c.inBounds);
        EXPECT_EQ(diamond.contains(zqGeoPoint_C(c.lon, c.lat), true), c.inShape);
    }

    // An axis-aligned box: every border point is in the bounds.
    const zqGeoBox_C box(zqGeoPoint_C(5.9, 50.4), zqGeoPoint_C(6.0, 50.5));
    for (double lon : {5.9, 5.95, 6.0})
        for (double lat : {50.4, 50.5})
            EXPECT_TRUE(box.containsLonLat(lon, lat, false)) << lon << "," << lat;
    EXPECT_TRUE(box.containsExact(zqGeoPoint_C(5.95, 50.45)));
    EXPECT_FALSE(box.containsExact(zqGeoPoint_C(6.05, 50.45)));
}

TEST(zqGeoBox, IntersectionCountsTouchingBoxesAndNeedsTwoValidOnes)
{
    const zqGeoBox_C a(zqGeoPoint_C(0, 0), zqGeoPoint_C(2, 2));
    EXPECT_TRUE(a.intersects(zqGeoBox_C(zqGeoPoint_C(1, 1), zqGeoPoint_C(3, 3))));
    EXPECT_TRUE(a.intersects(zqGeoBox_C(zqGeoPoint_C(2, 2), zqGeoPoint_C(3, 3))));   // a corner touches
    EXPECT_TRUE(a.intersects(zqGeoBox_C(zqGeoPoint_C(-1, -1), zqGeoPoint_C(3, 3)))); // encloses
    // Both axes must overlap: here the latitudes do but 2 and 2.1 leave a gap in longitude, and
    // the next case is the reverse.
    EXPECT_FALSE(a.intersects(zqGeoBox_C(zqGeoPoint_C(2.1, 0), zqGeoPoint_C(3, 2))));
    EXPECT_FALSE(a.intersects(zqGeoBox_C(zqGeoPoint_C(0, 2.5), zqGeoPoint_C(2, 3))));
    EXPECT_FALSE(a.intersects(zqGeoBox_C(zqGeoPoint_C(1, 1), zqGeoPoint_C(1, 1)))); // a point
    EXPECT_FALSE(a.intersects(zqGeoBox_C()));
    EXPECT_FALSE(zqGeoBox_C().intersects(a));
}

TEST(zqGeoBox, ExtendGrowsFromNothingAndKeepsTheCornersInStep)
{
    zqGeoBox_C box;
    EXPECT_TRUE(box.extend(6.0, 50.4));
    EXPECT_TRUE(box.isPoint());
    expectAxisBox(box, 6.0, 50.4, 6.0, 50.4);
    // Each axis moves on its own: 5.9 lowers the minimum longitude while 50.5 raises the maximum
    // latitude.
    EXPECT_TRUE(box.extend(5.9, 50.5));
    expectAxisBox(box, 5.9, 50.4, 6.0, 50.5);
    EXPECT_TRUE(box.isValid());
    EXPECT_TRUE(box.extend(6.1, 50.3));
    expectAxisBox(box, 5.9, 50.3, 6.1, 50.5);
    EXPECT_FALSE(box.extend(6.0, 50.4)); // inside
    EXPECT_FALSE(box.extend(5.9, 50.5)); // on the border
    expectAxisBox(box, 5.9, 50.3, 6.1, 50.5);

    // Only the upper end known: a value above it pushes it down, any other becomes the lower end.
    zqGeoBox_C half;
    half.max = zqGeoPoint_C(2, 2);
    // Longitude 3 is above 2, so 2 becomes min and 3 max; latitude 1 is below 2 and becomes min.
    // The corners were not touched by the direct write to max, so extend has to rebuild them.
    EXPECT_TRUE(half.extend(3, 1));
    expectPoint(half.min, 2, 1, "min");
    expectPoint(half.max, 3, 2, "max");
    expectPoint(half.corners[0], 2, 1, "corner 0");
}

TEST(zqGeoBox, ExtendBoxTakesOnlyValidBoxes)
{
    zqGeoBox_C box(zqGeoPoint_C(0, 0), zqGeoPoint_C(1, 1));
    EXPECT_FALSE(box.extendBox(zqGeoBox_C()));
    EXPECT_FALSE(box.extendBox(zqGeoBox_C(zqGeoPoint_C(5, 5), zqGeoPoint_C(5, 5)))); // a point
    EXPECT_FALSE(box.extendBox(zqGeoBox_C(zqGeoPoint_C(0.2, 0.2), zqGeoPoint_C(0.8, 0.8))));
    expectAxisBox(box, 0, 0, 1, 1);
    // Only latitude -1 and longitude 3 reach outside the old range; the two 0.5 values change
    // nothing.
    EXPECT_TRUE(box.extendBox(zqGeoBox_C(zqGeoPoint_C(0.5, -1), zqGeoPoint_C(3, 0.5))));
    expectAxisBox(box, 0, -1, 3, 1);

    zqGeoBox_C empty;
    EXPECT_TRUE(empty.extendBox(box));
    expectAxisBox(empty, 0, -1, 3, 1);
}
