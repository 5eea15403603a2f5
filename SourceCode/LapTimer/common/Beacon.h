#pragma once
// One timing gate of a track. Plain data: copied by value, zero-filled when new, and laid out
// field by field in the binary beacon files and the analysis database.

#include <cstdint>

struct Beacon_S
{
    int32_t type;  // 0 start/finish, 1 start, 2 finish, 3 split
    char name[32]; // zero-terminated 8-bit name
    double lat;    // gate centre, degrees
    double lon;
    double heading; // direction of travel through the gate, degrees; the line runs across it
    int32_t width;  // length of the gate line, metres
    int32_t color;  // colour value carried from the file
};
