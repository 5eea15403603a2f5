#pragma once
// Finds a record of one table by its id in constant time. Ids are dense from 1, so a plain
// array by id serves; a deleted record is found under its real id even while its header
// holds the free-list link.

#include <cstdint>
#include <vector>

class hxlObject_C;

class hxlIdIndex_C
{
public:
    void init(uint32_t expectedIds);
    void insert(hxlObject_C* record, uint32_t id);
    hxlObject_C* lookup(uint32_t id) const;
    void clear();

private:
    std::vector<hxlObject_C*> m_slots;
};
