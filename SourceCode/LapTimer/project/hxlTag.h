/*
 * Holds one tag's values; its setters hand the save flag to setPooledText or setMember, so
 * assigning a field directly skips whatever saving and text pooling those helpers do.
 */
#pragma once
// A name tag or an attached file (kind 5: photo).

#include "hxlObject.h"

class hxlTag_C : public hxlObject_C
{
public:
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setKind(uint8_t kind, bool save) { setMember(m_nObjType, kind, save); }
    void setDescription(const wchar_t* text, bool save) { setPooledText(m_pDescription, text, save); }
    void setUserText(const wchar_t* text, bool save) { setPooledText(m_pUserText, text, save); }

    const wchar_t* m_pName;
    uint8_t m_nObjType;
    const wchar_t* m_pDescription;
    const wchar_t* m_pUserText;
};
