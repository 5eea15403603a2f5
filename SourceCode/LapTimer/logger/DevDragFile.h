#pragma once
// The session file (".DAT") of a drag session of the lap timers with model code 2: a 128-byte
// header holding the drag condition, then a count of 1100-byte records that are kept whole.

#include <cstdint>
#include <string>
#include <vector>

class CDevDragFile
{
public:
    static constexpr int kHeaderSize = 128;
    static constexpr int kRecordSize = 1100;

    CDevDragFile() = default;
    ~CDevDragFile() = default;

    // Reads the header and the records it announces, as far as the file has them (a partial
    // last record is kept with its missing bytes zero). A file that cannot be opened leaves the
    // reader empty; false then.
    bool load(const std::wstring& path);

    int getHeaderValue56() const; // drag type: 0 speed range, 1 distance
    int getHeaderValue60() const; // start speed
    int getHeaderValue64() const; // end speed, or the distance
    int getHeaderValue68() const; // unit: 0 metric, 1 imperial

    int getRecordCount() const { return static_cast<int>(m_records.size() / kRecordSize); }
    const uint8_t* getRecord(int index) const
    {
        return m_records.data() + static_cast<size_t>(index) * kRecordSize;
    }

private:
    uint8_t m_header[kHeaderSize] = {};
    std::vector<uint8_t> m_records;
};
