#pragma once
// The value of one field for one object: a link to the field definition with the text.

#include "hxlLink.h"

class hxlValue_C : public hxlLink_C
{
public:
    const wchar_t* getText() const { return m_pValue; }

    const wchar_t* m_pValue;
};
