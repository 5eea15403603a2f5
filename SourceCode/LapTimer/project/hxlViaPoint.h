#pragma once
// A via point of a line; it refers to a point of interest or to a way point.

#include "hxlObject.h"

class hxlViaPoint_C : public hxlObject_C
{
public:
    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint32_t m_nParentId;
    uint32_t m_nPOIId;
    uint32_t m_nWPId;
    uint32_t m_nNextId;
    int32_t m_nOrder;
};
