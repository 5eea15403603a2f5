/*
 * Hands out the records of one table from a pool and finds them by id through an index. Deleted
 * records stay in the pool, chained into a free list through their own id field, and are reused
 * before new ids are made. init must run first, as no record can be made without the pool.
 */
#include "hxlRecordStore.h"

#include "hxlObject.h"

#include "zqFixedPool.h"

hxlRecordStore_C::hxlRecordStore_C(uint8_t dbHandle, uint8_t tableCode, size_t recordSize)
    : m_nDb(dbHandle), m_nTable(tableCode), m_nRecordSize(recordSize)
{}

hxlRecordStore_C::~hxlRecordStore_C() = default;

void hxlRecordStore_C::init(uint32_t expectedCount)
{
    m_nAllocated = 0;
    m_nFree = 0;
    m_nFreeHead = 0;
    m_pPool = std::make_unique<zqFixedPool_C>(m_nRecordSize, 64);
    m_index.init(expectedCount);
}

hxlObject_C* hxlRecordStore_C::newRecord(uint32_t id)
{
    if (!m_pPool)
        return nullptr;
    auto* record = static_cast<hxlObject_C*>(m_pPool->alloc());
    if (!record)
        return nullptr;
    record->m_nDb = m_nDb;
    record->m_nTable = m_nTable;
    record->m_nId = id;
    m_index.insert(record, id);
    return record;
}

hxlObject_C* hxlRecordStore_C::allocRecord(bool* reused)
{
    if (reused)
        *reused = false;
    if (m_nFree > 0)
    {
        const uint32_t id = m_nFreeHead;
        hxlObject_C* record = m_index.lookup(id);
        if (record)
        {
            // Freeing 3 and then 7 makes 7 the head with 3 stored in it, so 7 is handed out first
            // and 3 next. Other fields keep their old contents.
            m_nFreeHead = record->m_nId;
            record->m_nId = id;
            record->m_nDeleted = 0;
            --m_nFree;
            if (reused)
                *reused = true;
            return record;
        }
    }
    hxlObject_C* record = newRecord(m_nAllocated + 1);
    if (record)
        ++m_nAllocated;
    return record;
}

void hxlRecordStore_C::freeRecord(hxlObject_C* record)
{
    if (!record || record->m_nId == 0)
        return;
    const uint32_t id = record->m_nId;
    record->m_nDeleted = 1;
    record->m_nId = m_nFreeHead;
    m_nFreeHead = id;
    ++m_nFree;
}

hxlObject_C* hxlRecordStore_C::addLoadedRecord(uint32_t id, bool deleted)
{
    hxlObject_C* record = newRecord(id);
    if (!record)
        return nullptr;
    // Ids may arrive in any order: after 5 and 2 the mark stays 5, and the next new id is 6.
    m_nAllocated = id > m_nAllocated ? id : m_nAllocated;
    if (deleted)
        freeRecord(record);
    return record;
}

hxlObject_C* hxlRecordStore_C::find(uint32_t id) const
{
    if (id == 0 || id > m_nAllocated)
        return nullptr;
    return m_index.lookup(id);
}
