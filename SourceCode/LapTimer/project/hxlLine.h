#pragma once
// A line (a recorded track, a route or a group of lines) with its chain of way points.

#include "hxlObject.h"

class hxlBounds_C;

class hxlLine_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }

    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint8_t m_nIsGroup;
    uint32_t m_nParentId;
    uint32_t m_nVPId;
    uint32_t m_nStartId;
    uint32_t m_nEndId;
    uint32_t m_n1stWPId;
    uint32_t m_nLstWPId;
    uint32_t m_nMapId;
    // Not stored.
    hxlBounds_C* m_pBounds;
};
