#pragma once
// A pixel rectangle kept normalised: min holds the smaller, max the larger coordinate of each
// axis, both ends included. Both corners unset (-1, -1) by default.

#include "zqIntPoint.h"

class zqIntRect_C
{
public:
    zqIntRect_C() = default;
    zqIntRect_C(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    zqIntRect_C(const zqIntPoint_C& p1, const zqIntPoint_C& p2);

    void set(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    zqIntPoint_C center() const;
    int32_t minX() const { return min.x; }
    int32_t minY() const { return min.y; }
    int32_t maxX() const { return max.x; }
    int32_t maxY() const { return max.y; }

    // Width and height both non-zero.
    bool isValid() const { return min.x != max.x && min.y != max.y; }
    bool contains(int32_t x, int32_t y) const;
    // Both valid, overlapping or touching on both axes.
    bool intersects(const zqIntRect_C& other) const;
    // Grows the rectangle to include the point (an unset one becomes that point); true when
    // it changed.
    bool extend(int32_t x, int32_t y);
    // An invalid other rectangle adds nothing.
    bool extendRect(const zqIntRect_C& other);

    zqIntPoint_C min;
    zqIntPoint_C max;
};
