#include "hxlDoc.h"

#include "hxlDb.h"
#include "hxlMap.h"
#include "hxlSchema.h"

#include "utList.h"

hxlDoc_C::hxlDoc_C(zqString_C* log) : m_pLog(log)
{
}

hxlDoc_C::~hxlDoc_C()
{
    if (m_pDb)
        m_pDb->close();
}

bool hxlDoc_C::openDb(const wchar_t* path)
{
    if (!path)
        return false;
    m_pGlobalMap = nullptr;
    m_pDb = std::make_unique<hxlDb_C>();
    if (!m_pDb->open(hxlGetSchema(), path, this))
    {
        m_nState = stateFailed;
        return false;
    }
    m_nState = stateOpen;
    utList_C maps;
    if (m_pDb->queryMaps(maps, HXL_MAP, 2, 0, 0, nullptr) > 0)
        m_pGlobalMap = static_cast<hxlMap_C*>(maps.headPosition()->item);
    else
        m_pGlobalMap = m_pDb->createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    if (!m_pGlobalMap)
    {
        m_nState = stateFailed;
        return false;
    }
    return true;
}

bool hxlDoc_C::isOpen() const
{
    return m_nState == stateOpen && m_pDb && m_pDb->isOpen();
}

bool hxlDoc_C::checkRecord(int id) const
{
    if (!isOpen() || id == 0)
        return false;
    return m_pDb->checkRecord(id);
}
