#pragma once
// The session file (".DAT") of a circuit session of the lap timers with model code 2: a 1140-byte
// header naming the track's device beacon file, then blocks of 36-byte records (two blocks, then
// a number of groups), each a head record and one record per beacon. The records are kept whole.

#include <cstdint>
#include <string>
#include <vector>

struct DevTrackBlock_S
{
    uint8_t head[36];
    std::vector<uint8_t> records; // beacon records, 36 bytes each
};

class CDevTrackFile
{
public:
    static constexpr int kHeaderSize = 1140;
    static constexpr int kRecordSize = 36;
    // Beacon counts from here on are taken as a corrupt header and only the header is read.
    static constexpr int kBeaconCountLimit = 118489088;

    CDevTrackFile() = default;
    ~CDevTrackFile() = default;

    // Reads the header and, for a beacon count from 1 below the limit, the record blocks as far
    // as the file has them (a partial last record is kept with its missing bytes zero). A file
    // that cannot be opened leaves the reader empty; false then.
    bool load(const std::wstring& path);

    int getCount() const; // beacon count as the header states it
    // Base name of the device beacon file ("TRK..." user track, "BCN..." shared track); empty
    // when the header's name could reach outside the beacon folder.
    const char* getHeaderData() const { return m_sBeaconFileName.c_str(); }
    int getHeaderValue1136() const; // gate width, m

    const DevTrackBlock_S& getFirstBlock() const { return m_first; }
    const DevTrackBlock_S& getSecondBlock() const { return m_second; }
    const std::vector<DevTrackBlock_S>& getGroups() const { return m_groups; }

private:
    void clear();

    uint8_t m_header[kHeaderSize] = {};
    std::string m_sBeaconFileName;
    DevTrackBlock_S m_first = {};
    DevTrackBlock_S m_second = {};
    std::vector<DevTrackBlock_S> m_groups;
};
