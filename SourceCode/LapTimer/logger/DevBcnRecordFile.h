#pragma once
// The beacon list of a rally track as the lap timer keeps it (a device beacon file read with the
// count the rally session file states), and its rally beacon text file: UTF-16LE with a
// byte-order mark, per beacon a gate-kind line and a line with the gate's two end points.

#include <string>
#include <vector>

struct DevBcnRecord_S
{
    int kind; // 1 first, 2 last, 3 every other; a single beacon is 1
    double lat;
    double lon;
    double heading;
};

class CDevBcnRecordFile
{
public:
    CDevBcnRecordFile() = default;
    ~CDevBcnRecordFile() = default;

    // Replaces the list with `count` beacons of the beacon file (as far as it has them); a file
    // that cannot be read gives an empty list and a closed track.
    void read(const std::wstring& path, int count, int width);
    // False when the file cannot be created.
    bool writeText(const std::wstring& path) const;

    int getOpenTrack() const { return m_nOpenTrack; }
    int getCount() const { return static_cast<int>(m_records.size()); }
    int getWidth() const { return m_nWidth; }
    const DevBcnRecord_S& getRecord(int index) const { return m_records.at(static_cast<size_t>(index)); }

private:
    int m_nOpenTrack = 0;
    int m_nWidth = 0;
    std::vector<DevBcnRecord_S> m_records;
};
