#pragma once
// A named property of any object; the table decides which of the three values is stored.

#include "hxlObject.h"

class hxlProp_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }

    const wchar_t* m_pName;
    uint8_t m_nObjType;
    uint32_t m_nObjId;
    int32_t m_nPropFlag;
    int32_t m_nIntValue;
    double m_dDoubleValue;
    const wchar_t* m_pTextValue;
};
