#pragma once
// The records of one table: allocated from a fixed-size pool, indexed by id, and deleted ids
// reused last-freed first. The ids handed out are always 1..N without gaps.

#include "hxlIdIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class hxlObject_C;
class zqFixedPool_C;

class hxlRecordStore_C
{
public:
    hxlRecordStore_C(uint8_t dbHandle, uint8_t tableCode, size_t recordSize);
    ~hxlRecordStore_C();
    hxlRecordStore_C(const hxlRecordStore_C&) = delete;
    hxlRecordStore_C& operator=(const hxlRecordStore_C&) = delete;

    void init(uint32_t expectedCount);
    // A record for a reused or a new id; null only when memory runs out.
    hxlObject_C* allocRecord(bool* reused);
    void freeRecord(hxlObject_C* record);
    // Rows are loaded in id order; a deleted row goes on the free list at once.
    hxlObject_C* addLoadedRecord(uint32_t id, bool deleted);
    // Live or deleted; null for 0 and for ids never handed out.
    hxlObject_C* find(uint32_t id) const;
    uint32_t count(bool liveOnly) const { return liveOnly ? m_nAllocated - m_nFree : m_nAllocated; }
    uint32_t freeCount() const { return m_nFree; }
    uint8_t getTableCode() const { return m_nTable; }

private:
    hxlObject_C* newRecord(uint32_t id);

    uint8_t m_nDb;
    uint8_t m_nTable;
    size_t m_nRecordSize;
    uint32_t m_nAllocated = 0;
    uint32_t m_nFree = 0;
    uint32_t m_nFreeHead = 0;
    std::unique_ptr<zqFixedPool_C> m_pPool;
    hxlIdIndex_C m_index;
};
