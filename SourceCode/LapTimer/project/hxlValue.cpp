/*
 * Creates and edits the text of a field for an object; edited text is first interned in the
 * database's string pool, so without a database nothing changes.
 */
#include "hxlValue.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlValueDef.h"

void hxlValue_C::setText(const wchar_t* text)
{
    hxlDb_C* db = getDb();
    const wchar_t* pooled = db ? db->internString(text) : nullptr;
    if (db)
        setMember(m_pValue, pooled, true);
}

hxlValue_C* hxlCreateValue(hxlDoc_C* doc, const wchar_t* text, hxlObject_C* object, hxlValueDef_C* field)
{
    if (!text || !object || !field || !doc || !doc->isOpen())
        return nullptr;
    return doc->getDb()->createValue(HXL_VAL, object, field, text);
}
