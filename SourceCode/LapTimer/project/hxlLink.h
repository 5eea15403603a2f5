#pragma once
// A link from one object to another, each named by table code and id.

#include "hxlObject.h"

class hxlLink_C : public hxlObject_C
{
public:
    uint8_t m_nStartType;
    uint32_t m_nStartId;
    uint8_t m_nEndType;
    uint32_t m_nEndId;
};
