#include "hxlObject.h"

#include "hxlDb.h"
#include "hxlDbRegistry.h"

hxlDb_C* hxlObject_C::getDb() const
{
    return hxlGetDb(m_nDb);
}

bool hxlObject_C::save()
{
    hxlDb_C* db = getDb();
    return db && db->updateRecord(this);
}
