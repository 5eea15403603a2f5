#pragma once
// A flash-dump parser that reads the dump in pieces of at most 2048 bytes (never across a 64 KiB
// sector boundary) and finds each record by its checksum: a '*' followed by the XOR of the bytes
// before it, right after the fields of the current layout, or failing that the first such pair
// within the longest record the mask allows.

#include "LogPointList.h"
#include "MtkChunkSink.h"
#include "MtkLogRecordList.h"

#include <cstdint>
#include <vector>

class CFile;

class CMtkChunkParser
{
public:
    static constexpr int kChunkSize = 2048;
    static constexpr int kHeaderRead = 20;
    static constexpr int kMaxSatellites = 32;

    // The record layout of the current mask and what was seen of the masks so far.
    struct MaskState
    {
        uint32_t mask = 0;
        uint32_t unionMask = 0;
        bool sawHighBit = false; // a mask with bit 31 arrived
        int fixedLength = 0;     // standard sizes without ele, azi and snr (one sid field)
        int maxLength = 0;       // with 32 satellite blocks
        int satBlockLength = 0;
        int sidOffset = -1; // -1 without a sid field

        void set(uint32_t newMask);
    };

    // `file` stays owned by the caller and open while the parser is used.
    explicit CMtkChunkParser(CFile* file);

    // Each parses the whole dump from its start; the records added.
    int parseDump(CLogPointList& list);
    int parseDump(CMtkLogRecordList& list);
    int parseDump(MtkChunkSink_V& sink);

    const MaskState& getMaskState() const { return m_mask; }

private:
    // Decides the items in the pending bytes; `sectorEnd` when no more bytes of the sector come.
    void process(MtkChunkSink_V& sink, bool sectorEnd);

    CFile* m_pFile;
    MaskState m_mask;
    std::vector<uint8_t> m_pending;
    bool m_bSkipRest = false;
    int m_nAdded = 0;
};
