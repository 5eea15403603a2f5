/*
 * Hands out the lowest free one-byte handle for a database and turns a handle back into its
 * pointer. m_nLowestFree holds the next handle to give, or 0 when the table is full, and both
 * registering and unregistering must keep it right. hxlGetDb reads through g_pRegistry, which
 * stays null until hxlGetDbRegistry first runs, so a lookup never creates the registry.
 */
#include "hxlDbRegistry.h"

#include "NeverDestroyed.h"

namespace
{
hxlDbRegistry_C* g_pRegistry = nullptr;
}

uint8_t hxlDbRegistry_C::registerDb(hxlDb_C* db)
{
    if (m_nLowestFree == 0 || !db)
        return 0;
    const uint8_t handle = m_nLowestFree;
    m_slots[handle] = db;
    ++m_nCount;
    m_nLowestFree = 0;
    // Every slot from 1 to handle is taken now, so the search starts above it: with 1 and 3 taken,
    // registering gives 2 and moves the mark to 4.
    for (int h = handle + 1; h < kSlots; ++h)
    {
        if (!m_slots[h])
        {
            m_nLowestFree = static_cast<uint8_t>(h);
            break;
        }
    }
    return handle;
}

void hxlDbRegistry_C::unregister(uint8_t handle)
{
    if (handle == 0 || handle >= kSlots || !m_slots[handle])
        return;
    m_slots[handle] = nullptr;
    --m_nCount;
    if (m_nLowestFree == 0 || handle < m_nLowestFree)
        m_nLowestFree = handle;
}

hxlDb_C* hxlDbRegistry_C::lookup(uint8_t handle) const
{
    return handle == 0 || handle >= kSlots ? nullptr : m_slots[handle];
}

hxlDbRegistry_C& hxlGetDbRegistry()
{
    // Never destroyed: records of databases still open at exit may ask for it.
    static CNeverDestroyed<hxlDbRegistry_C> registry;
    g_pRegistry = &registry.value;
    return registry.value;
}

bool hxlHasDbRegistry()
{
    return g_pRegistry != nullptr;
}

hxlDb_C* hxlGetDb(uint8_t handle)
{
    return g_pRegistry ? g_pRegistry->lookup(handle) : nullptr;
}
