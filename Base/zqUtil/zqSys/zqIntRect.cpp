/*
 * Keeps a pixel rectangle as ordered min and max points and tests or grows it. Both coordinate
 * constructors go through set, which sorts each axis by itself, and extendRect passes both ends of
 * the other rectangle to extend.
 */
#include "zqIntRect.h"

#include <algorithm>

zqIntRect_C::zqIntRect_C(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    set(x1, y1, x2, y2);
}

zqIntRect_C::zqIntRect_C(const zqIntPoint_C& p1, const zqIntPoint_C& p2)
{
    set(p1.x, p1.y, p2.x, p2.y);
}

void zqIntRect_C::set(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    min = zqIntPoint_C(std::min(x1, x2), std::min(y1, y2));
    max = zqIntPoint_C(std::max(x1, x2), std::max(y1, y2));
}

zqIntPoint_C zqIntRect_C::center() const
{
    // Integer division drops the half: 1 and 4 give 2.
    return zqIntPoint_C((min.x + max.x) / 2, (min.y + max.y) / 2);
}

bool zqIntRect_C::contains(int32_t x, int32_t y) const
{
    return min.x <= x && x <= max.x && min.y <= y && y <= max.y;
}

bool zqIntRect_C::intersects(const zqIntRect_C& other) const
{
    if (!isValid() || !other.isValid())
        return false;
    return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y;
}

namespace
{
// One axis of a rectangle whose min is unset but whose max is: a value above max pushes the
// old max down into min, any other value becomes min.
void extendFromMaxOnly(int32_t& lo, int32_t& hi, int32_t v)
{
    // With hi 10, a value of 15 gives 10 to 15, and a value of 4 gives 4 to 10.
    if (v > hi)
    {
        lo = hi;
        hi = v;
    }
    else
    {
        lo = v;
    }
}
} // namespace

bool zqIntRect_C::extend(int32_t x, int32_t y)
{
    // Without a max there is nothing to grow from, so the rectangle becomes the point.
    if (!max.isSet())
    {
        set(x, y, x, y);
        return true;
    }
    if (!min.isSet())
    {
        extendFromMaxOnly(min.x, max.x, x);
        extendFromMaxOnly(min.y, max.y, y);
        return true;
    }
    bool changed = false;
    // min does not exceed max here, so a value cannot lie beyond both and one branch per axis is
    // enough.
    if (x < min.x)
    {
        min.x = x;
        changed = true;
    }
    else if (x > max.x)
    {
        max.x = x;
        changed = true;
    }
    if (y < min.y)
    {
        min.y = y;
        changed = true;
    }
    else if (y > max.y)
    {
        max.y = y;
        changed = true;
    }
    return changed;
}

bool zqIntRect_C::extendRect(const zqIntRect_C& other)
{
    if (!other.isValid())
        return false;
    // Both ends are applied before the results are joined, so a change by the first cannot skip
    // the second.
    const bool byMin = extend(other.min.x, other.min.y);
    const bool byMax = extend(other.max.x, other.max.y);
    return byMin || byMax;
}
