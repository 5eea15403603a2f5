/*
 * Holds one property record, tied to its owner by table code and id instead of a pointer. Each
 * setter stores a changed value and writes the record only when asked.
 */
#pragma once
// A named property of any object; the table decides which of the three values is stored.

#include "hxlObject.h"

class hxlProp_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    void setName(const wchar_t* name, bool save) { setPooledText(m_pName, name, save); }
    void setOwner(uint8_t table, uint32_t id, bool save)
    {
        // The single | runs both setters; with || a changed table would leave the id unset. One
        // write then covers both.
        saveIfChanged(setMember(m_nObjType, table, false) | setMember(m_nObjId, id, false), save);
    }
    void setFlag(int32_t flag, bool save) { setMember(m_nPropFlag, flag, save); }
    void setIntValue(int32_t value, bool save) { setMember(m_nIntValue, value, save); }
    void setDoubleValue(double value, bool save) { setMember(m_dDoubleValue, value, save); }
    void setTextValue(const wchar_t* value, bool save) { setPooledText(m_pTextValue, value, save); }

    const wchar_t* m_pName;
    uint8_t m_nObjType;
    uint32_t m_nObjId;
    int32_t m_nPropFlag;
    int32_t m_nIntValue;
    double m_dDoubleValue;
    const wchar_t* m_pTextValue;
};
