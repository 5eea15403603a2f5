/*
 * Checks an integer rectangle whose edges belong to it and in which -1 marks an unset coordinate.
 * Corners given in any order are sorted into min and max on construction and by set. The growth
 * tests start from unset, half-set and valid rectangles, and the returned bool tells whether
 * anything moved.
 */
#include "zqIntRect.h"

#include <gtest/gtest.h>

namespace
{
void expectRect(const zqIntRect_C& r, int x1, int y1, int x2, int y2)
{
    EXPECT_EQ(r.minX(), x1);
    EXPECT_EQ(r.minY(), y1);
    EXPECT_EQ(r.maxX(), x2);
    EXPECT_EQ(r.maxY(), y2);
}
} // namespace

TEST(zqIntRect, CornersAreNormalised)
{
    expectRect(zqIntRect_C(10, 3, -2, 8), -2, 3, 10, 8);
    expectRect(zqIntRect_C(zqIntPoint_C(4, 9), zqIntPoint_C(1, 2)), 1, 2, 4, 9);
    zqIntRect_C r;
    expectRect(r, -1, -1, -1, -1);
    EXPECT_FALSE(r.isValid());
    r.set(7, 7, 0, 0);
    expectRect(r, 0, 0, 7, 7);
    EXPECT_TRUE(r.isValid());
    // Extent is needed on both axes: this one has no width, the next no height.
    EXPECT_FALSE(zqIntRect_C(0, 0, 0, 5).isValid());
    EXPECT_FALSE(zqIntRect_C(0, 5, 9, 5).isValid());

    EXPECT_EQ(zqIntRect_C(0, 0, 7, 9).center().x, 3); // integer division
    EXPECT_EQ(zqIntRect_C(0, 0, 7, 9).center().y, 4);
    // The sum -7 + 0 is halved and cut towards zero, giving -3; min plus half the width would give
    // -7 + 3 = -4.
    EXPECT_EQ(zqIntRect_C(-7, -3, 0, 0).center().x, -3);
    EXPECT_FALSE(zqIntPoint_C().isSet());
    // A single -1 is enough to make a point unset.
    EXPECT_FALSE(zqIntPoint_C(5, -1).isSet());
    EXPECT_TRUE(zqIntPoint_C(0, 0).isSet());
}

TEST(zqIntRect, ContainsAndIntersectsIncludeTheEdges)
{
    const zqIntRect_C r(0, 0, 10, 5);
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(10, 5));
    EXPECT_FALSE(r.contains(11, 5));
    EXPECT_FALSE(r.contains(5, -1));

    EXPECT_TRUE(r.intersects(zqIntRect_C(10, 5, 20, 20))); // corners touch
    EXPECT_TRUE(r.intersects(zqIntRect_C(2, 1, 3, 2)));    // inside
    EXPECT_FALSE(r.intersects(zqIntRect_C(11, 0, 20, 5)));
    EXPECT_FALSE(r.intersects(zqIntRect_C(0, 6, 10, 9)));
    EXPECT_FALSE(r.intersects(zqIntRect_C(3, 0, 3, 5))); // no width
    EXPECT_FALSE(zqIntRect_C().intersects(r));
}

TEST(zqIntRect, ExtendGrowsFromAnUnsetRectangle)
{
    zqIntRect_C r;
    EXPECT_TRUE(r.extend(5, 7));
    expectRect(r, 5, 7, 5, 7);
    // The axes are independent: 2 becomes the new minimum x while 9 becomes the new maximum y.
    EXPECT_TRUE(r.extend(2, 9));
    expectRect(r, 2, 7, 5, 9);
    EXPECT_TRUE(r.extend(8, 1));
    expectRect(r, 2, 1, 8, 9);
    EXPECT_FALSE(r.extend(8, 9));
    EXPECT_FALSE(r.extend(4, 4));

    // Only max set: a larger value pushes max down into min, any other value becomes min.
    zqIntRect_C half;
    half.max = zqIntPoint_C(10, 10);
    // In x, 12 exceeds 10, so the range becomes 10 to 12; in y, 3 becomes the lower end and 10
    // stays.
    EXPECT_TRUE(half.extend(12, 3));
    expectRect(half, 10, 3, 12, 10);
}

TEST(zqIntRect, ExtendRectTakesOnlyValidRectangles)
{
    zqIntRect_C r(0, 0, 4, 4);
    EXPECT_FALSE(r.extendRect(zqIntRect_C()));
    EXPECT_FALSE(r.extendRect(zqIntRect_C(9, 9, 9, 20))); // no width
    EXPECT_FALSE(r.extendRect(zqIntRect_C(1, 1, 3, 3)));
    expectRect(r, 0, 0, 4, 4);
    // The x range 2 to 3 is already covered, so only y = -3 moves an edge.
    EXPECT_TRUE(r.extendRect(zqIntRect_C(2, -3, 3, 1)));
    expectRect(r, 0, -3, 4, 4);
    EXPECT_TRUE(r.extendRect(zqIntRect_C(-2, 2, 9, 3)));
    expectRect(r, -2, -3, 9, 4);

    zqIntRect_C fromNothing;
    // Only the argument has to be valid; an unset receiver takes over its range.
    EXPECT_TRUE(fromNothing.extendRect(r));
    expectRect(fromNothing, -2, -3, 9, 4);
}
