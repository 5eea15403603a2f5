#pragma once
// A link from one object to another, each named by table code and id.

#include "hxlObject.h"

class hxlLink_C : public hxlObject_C
{
public:
    void setStart(uint8_t table, uint32_t id, bool save)
    {
        saveIfChanged(setMember(m_nStartType, table, false) | setMember(m_nStartId, id, false), save);
    }
    void setEnd(uint8_t table, uint32_t id, bool save)
    {
        saveIfChanged(setMember(m_nEndType, table, false) | setMember(m_nEndId, id, false), save);
    }

    uint8_t m_nStartType;
    uint32_t m_nStartId;
    uint8_t m_nEndType;
    uint32_t m_nEndId;
};
