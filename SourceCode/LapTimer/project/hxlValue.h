#pragma once
// The value of one field for one object: a link to the field definition with the text.

#include "hxlLink.h"

class hxlDoc_C;
class hxlValueDef_C;

class hxlValue_C : public hxlLink_C
{
public:
    const wchar_t* getText() const { return m_pValue; }
    // Interned; the row is written only when the pooled text changed.
    void setText(const wchar_t* text);

    const wchar_t* m_pValue;
};

// A value of the field for the object; null when the text, object, field or database is missing.
hxlValue_C* hxlCreateValue(hxlDoc_C* doc, const wchar_t* text, hxlObject_C* object, hxlValueDef_C* field);
