#pragma once
// A type of points of interest or of lines; the header's user flag holds the kind (low 7 bits)
// and the default flag 0x80.

#include "hxlObject.h"

class hxlType_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    int getKind() const { return m_nUserFlag & 0x7F; }

    const wchar_t* m_pName;
    const wchar_t* m_pIcon;
    uint32_t m_nParentId;
    uint32_t m_nValId;
    int32_t m_nOrder;
    uint32_t m_nVStyleId;
};
