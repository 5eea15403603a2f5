/*
 * Lets a record reach its open database through its handle, to look up related records, write
 * itself back or pool texts.
 */
#include "hxlObject.h"

#include "hxlDb.h"
#include "hxlDbRegistry.h"

hxlDb_C* hxlObject_C::getDb() const
{
    return hxlGetDb(m_nDb);
}

hxlObject_C* hxlObject_C::getRelated(int tableCode, uint32_t id) const
{
    // Id 0 means no reference, so no database is looked up.
    hxlDb_C* db = id != 0 ? getDb() : nullptr;
    return db ? db->getRecord(tableCode, id) : nullptr;
}

bool hxlObject_C::save()
{
    hxlDb_C* db = getDb();
    return db && db->updateRecord(this);
}

bool hxlObject_C::setPooledText(const wchar_t*& member, const wchar_t* text, bool save)
{
    hxlDb_C* db = getDb();
    if (!db)
        return false;
    return setMember(member, db->internString(text), save);
}
