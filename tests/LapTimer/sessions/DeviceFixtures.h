#pragma once
// Files of a lap timer's storage, built field by field: the device's binary beacon file and
// the session header files of the three lap-timer models, written into a temp device root.

#include "SessionsFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sessionstest
{
struct DevGate
{
    float lat;
    float lon;
    float heading;
};

// The device's beacon file: a 136-byte header with the open-track flag at 132, then one
// 12-byte entry per gate.
inline testenv::LeBytes deviceBeaconFile(int openTrack, const std::vector<DevGate>& gates)
{
    testenv::LeBytes b(136);
    b.put<int32_t>(132, openTrack);
    for (size_t i = 0; i < gates.size(); ++i)
    {
        const size_t at = 136 + i * 12;
        b.put<float>(at, gates[i].lat).put<float>(at + 4, gates[i].lon).put<float>(at + 8, gates[i].heading);
    }
    return b;
}

// Writes bytes at root/relative, making the folders on the way.
inline std::string writeDeviceFile(const std::string& root, const std::string& relative,
                                   const testenv::LeBytes& bytes)
{
    const std::string path = root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    bytes.writeTo(path);
    return path;
}

// Circuit headers of the three models: the track name, the gate count and the gate width.
inline testenv::LeBytes k3100CircuitHeader(const std::string& name, int count, int width)
{
    testenv::LeBytes b(100);
    b.put<int32_t>(24, count).putText(32, name).put<int32_t>(96, width);
    return b;
}

inline testenv::LeBytes k3100pCircuitHeader(const std::string& name, int count, int width)
{
    testenv::LeBytes b(1140);
    b.put<int32_t>(1064, count).putText(1072, name).put<int32_t>(1136, width);
    return b;
}

// trackBlock "SMP" is a simple lap on the one gate of the header's gate block.
inline testenv::LeBytes k5200CircuitHeader(const std::string& name, int count, int width,
                                           const std::string& trackBlock = "", DevGate gate = {0, 0, 0})
{
    testenv::LeBytes b(1164);
    b.put<float>(136, gate.lat).put<float>(140, gate.lon).put<float>(144, gate.heading);
    b.putText(1024, trackBlock);
    b.put<int32_t>(1064, count).putText(1096, name).put<int32_t>(1160, width);
    return b;
}
// Drag headers of the three models.
inline testenv::LeBytes k3100DragHeader(int kind, float start, float end, int unit)
{
    testenv::LeBytes b(170);
    b.put<int32_t>(116, kind).put<float>(128, start).put<float>(132, end).put<int32_t>(156, unit);
    return b;
}

inline testenv::LeBytes k3100pDragHeader(int kind, int start, int end, int unit)
{
    testenv::LeBytes b(128);
    b.put<int32_t>(56, kind).put<int32_t>(60, start).put<int32_t>(64, end).put<int32_t>(68, unit);
    return b;
}

struct DragSlot
{
    int index;
    int start;
    int end;
};

// The newest model's drag header: one kind and unit for up to four slots; a slot is in use when
// its flag byte is 0.
inline testenv::LeBytes k5200DragHeader(int kind, int unit, const std::vector<DragSlot>& slots)
{
    testenv::LeBytes b(88);
    b.put<int8_t>(19, static_cast<int8_t>(kind)).put<int8_t>(20, static_cast<int8_t>(unit));
    for (int s = 0; s < 4; ++s)
        b.put<uint8_t>(50 + s, 1);
    for (const DragSlot& s : slots)
    {
        b.put<uint8_t>(50 + s.index, 0);
        b.put<int32_t>(56 + s.index * 8, s.start).put<int32_t>(60 + s.index * 8, s.end);
    }
    return b;
}
} // namespace sessionstest
