/*
 * Keeps the type and field definitions of tracks and users so that each name is looked up once per
 * open project. The first use of a cache, or the first added close handler, subscribes to the tool
 * notifications. When the project is closing, the handlers run in order of registration, beginning
 * with the one that empties both caches.
 */
#include "SportFieldCache.h"

#include "hxlLib.h"
#include "hxlNotifyRegistry.h"

#include <vector>

namespace
{
enum
{
    kTextField = 1,
};

std::vector<void (*)()>& closeHandlers()
{
    // A function-level static is built on first use, so handlers can be added from other start-up
    // code whatever the initialisation order.
    static std::vector<void (*)()> handlers;
    return handlers;
}

int onToolNotify(int, unsigned code, void*, void*)
{
    if (code == NOTIFY_TOOL_PROJECT_CLOSING)
    {
        for (void (*handler)() : closeHandlers())
            handler();
    }
    return 0;
}

// Subscribed once, on the first use of any sport cache, and kept for the whole run.
void subscribeOnce()
{
    // The static's initialiser runs once even with several callers, so repeated calls add neither
    // a second subscription nor a second clearing handler.
    static const int id = [] {
        const int subscriber = getToolNotifyRegistry().subscribe(onToolNotify, nullptr);
        closeHandlers().push_back([] {
            getTrackFieldCache().clear();
            getUserFieldCache().clear();
        });
        return subscriber;
    }();
    (void)id;
}
} // namespace

void addSportProjectCloseHandler(void (*handler)())
{
    // Subscribing first puts the cache clearing ahead of the added handler.
    subscribeOnce();
    closeHandlers().push_back(handler);
}

CSportFieldCache::CSportFieldCache(int kind, const wchar_t* typeName) : m_nKind(kind), m_strTypeName(typeName)
{}

hxlType_C* CSportFieldCache::getType()
{
    subscribeOnce();
    // A null type is not remembered as an answer: the next call asks the library again.
    if (!m_pType)
        m_pType = getHxlLib().findOrCreateType(m_nKind, m_strTypeName);
    return m_pType;
}

hxlValueDef_C* CSportFieldCache::getField(const CString& name)
{
    hxlType_C* type = getType();
    if (!type)
        return nullptr;
    const auto found = m_fields.find(name.str());
    if (found != m_fields.end())
        return found->second;
    ++m_nSearches;
    hxlValueDef_C* field = getHxlLib().findOrCreateField(type, name, kTextField, 0);
    m_fields.emplace(name.str(), field);
    return field;
}

void CSportFieldCache::clear()
{
    m_pType = nullptr;
    m_fields.clear();
    m_nSearches = 0;
}

CSportFieldCache& getTrackFieldCache()
{
    static CSportFieldCache cache(hxlLib_C::kindLine, L"TypeTrack");
    return cache;
}

CSportFieldCache& getUserFieldCache()
{
    static CSportFieldCache cache(hxlLib_C::kindPOI, L"TypeUser");
    return cache;
}
