#pragma once
// A field definition of a type, one link of the type's chain of fields.

#include "hxlObject.h"

class hxlValueDef_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    int getKind() const { return m_nObjType; }

    const wchar_t* m_pName;
    uint32_t m_nParentId;
    uint8_t m_nObjType;
    uint32_t m_nNextId;
    uint32_t m_nPrevId;
};
