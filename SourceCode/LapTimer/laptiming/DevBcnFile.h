#pragma once
// A lap timer's binary beacon file: a 136-byte header (the open-track flag at 132) and one
// 12-byte entry per gate (centre latitude, longitude and heading as little-endian floats), in
// track order. Written out as the beacon text file "bcns.bcns", where each gate is given by its
// two end points.

#include "Beacon.h"
#include "Platform/mfc/CString.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DevBcnEntry_S
{
    float lat;
    float lon;
    float heading;
};

class CDevBcnFile
{
public:
    static constexpr int kHeaderSize = 136;
    static constexpr int kEntrySize = 12;
    static constexpr int kDefaultWidth = 50;

    CDevBcnFile() = default;
    ~CDevBcnFile() = default;

    // Reads the header and every entry the file holds; the gate width becomes 50 m. False, with
    // nothing changed, when the file cannot be opened.
    bool load(const wchar_t* path);
    // The same with the entry count and gate width the session states. The count is held to
    // the entries the file has room for (a partial last entry is kept, its missing bytes zero).
    bool loadCount(const wchar_t* path, int count, int width);
    // Writes folder + "/bcns.bcns" and returns that path; empty when nothing was loaded or the
    // file cannot be written.
    CString saveBcns(const wchar_t* folder) const;

    int getCount() const { return static_cast<int>(m_entries.size()); }
    int getWidth() const { return m_nWidth; }
    int getOpenTrackFlag() const;
    const DevBcnEntry_S& getEntry(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    // The last eight header bytes (offset 128 on).
    const uint8_t* getHeaderFrom128() const { return m_header + 128; }

    // Gate type of entry `index` of `count`: 0 start/finish, 1 start, 2 finish, 3 split.
    static int gateType(int index, int count, int openTrackFlag);

private:
    bool read(const wchar_t* path, bool countFromSize, int count, int width);

    uint8_t m_header[kHeaderSize] = {};
    std::vector<DevBcnEntry_S> m_entries;
    bool m_bLoaded = false;
    int m_nWidth = 0;
};

// The 128 description bytes of a file of n gates written by this program: the closed- or
// open-track text, each line feed a 0 byte, characters above 255 left out, at most 127 taken,
// zeros after it.
void devBcnDescription(int n, bool openTrack, uint8_t out[128]);
// Writes a device beacon file of n gates to an open file: the header in one write (description,
// "TRA", the open-track word: 1 when the first gate is a start), then one 12-byte entry per gate
// (centre latitude, longitude, heading as float32). The gate types and widths are implied by the
// order. False when nothing could be written (no file, n below 1, no gates) or a write fell
// short.
bool writeBcnBinFile(FILE* file, int n, const Beacon_S* gates);
// The same as the file at `path` (UTF-8; with `exclusive` a file already there is never replaced):
// 0 when written whole, else the errno of the first step that failed, and nothing is left of it.
int saveBcnBinFile(const std::string& path, bool exclusive, int n, const Beacon_S* gates);
