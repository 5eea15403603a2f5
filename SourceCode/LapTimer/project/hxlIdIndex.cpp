/*
 * Keeps record pointers in an array where id n sits in slot n - 1; id 0 is ignored on insert and
 * gives null on lookup.
 */
#include "hxlIdIndex.h"

void hxlIdIndex_C::init(uint32_t expectedIds)
{
    m_slots.clear();
    m_slots.reserve(expectedIds);
}

void hxlIdIndex_C::insert(hxlObject_C* record, uint32_t id)
{
    if (id == 0)
        return;
    // Inserting id 5 into an empty index makes five slots, the first four null.
    if (m_slots.size() < id)
        m_slots.resize(id, nullptr);
    m_slots[id - 1] = record;
}

hxlObject_C* hxlIdIndex_C::lookup(uint32_t id) const
{
    return id >= 1 && id <= m_slots.size() ? m_slots[id - 1] : nullptr;
}

void hxlIdIndex_C::clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
}
