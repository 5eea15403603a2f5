#pragma once
// A name tag or an attached file (kind 5: photo).

#include "hxlObject.h"

class hxlTag_C : public hxlObject_C
{
public:
    const wchar_t* m_pName;
    uint8_t m_nObjType;
    const wchar_t* m_pDescription;
    const wchar_t* m_pUserText;
};
