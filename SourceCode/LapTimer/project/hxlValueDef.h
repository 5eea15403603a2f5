#pragma once
// A field definition of a type, one link of the type's chain of fields.

#include "hxlObject.h"

class hxlDoc_C;
class hxlLine_C;
class hxlPOI_C;
class hxlType_C;
class hxlValue_C;

class hxlValueDef_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    int getKind() const { return m_nObjType; }
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setParentId(uint32_t id, bool save) { setMember(m_nParentId, id, save); }
    void setKind(uint8_t kind, bool save) { setMember(m_nObjType, kind, save); }
    void setNextId(uint32_t id, bool save) { setMember(m_nNextId, id, save); }
    void setPrevId(uint32_t id, bool save) { setMember(m_nPrevId, id, save); }

    // Appended after `after`, or after the last field of the type when none is given.
    static hxlValueDef_C* Create(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, int kind,
                                 hxlValueDef_C* after, bool userFlag);
    // The first value record (id order) of this field for the object; null when none.
    hxlValue_C* findValueOfPOI(const hxlPOI_C* poi) const;
    hxlValue_C* findValueOfLine(const hxlLine_C* line) const;

    const wchar_t* m_pName;
    uint32_t m_nParentId;
    uint8_t m_nObjType;
    uint32_t m_nNextId;
    uint32_t m_nPrevId;
};
