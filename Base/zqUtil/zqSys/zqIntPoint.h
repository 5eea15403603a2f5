#pragma once
// A pixel position; -1 in either coordinate marks a point that was never set.

#include <cstdint>

class zqIntPoint_C
{
public:
    zqIntPoint_C() = default;
    zqIntPoint_C(int32_t px, int32_t py) : x(px), y(py) {}

    bool isSet() const { return x != -1 && y != -1; }

    int32_t x = -1;
    int32_t y = -1;
};
