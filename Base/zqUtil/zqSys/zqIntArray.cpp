/*
 * Stores integers in a heap block that at() enlarges on demand, keeping the size in use apart from
 * the capacity.
 */
#include "zqIntArray.h"

#include "zqAssert.h"

#include <cstdlib>

zqIntArray_C::zqIntArray_C(int capacity)
{
    if (capacity > 0)
    {
        m_pItems = static_cast<int32_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(int32_t)));
        ZQ_ASSERT(m_pItems);
        m_nCapacity = capacity;
    }
}

zqIntArray_C::~zqIntArray_C()
{
    std::free(m_pItems);
}

int32_t& zqIntArray_C::at(int index)
{
    // The upper limit keeps 2 * index within an int.
    ZQ_ASSERT(index >= 0 && index < 0x3FFFFFFF);
    if (index >= m_nCapacity)
    {
        // Index 5 gives capacity 10; index 0 needs its own case, as doubling it would give no
        // slot.
        const int capacity = index == 0 ? 1 : 2 * index;
        auto* items =
            static_cast<int32_t*>(std::realloc(m_pItems, static_cast<size_t>(capacity) * sizeof(int32_t)));
        // Running out of memory here is not something the callers could recover from.
        ZQ_ASSERT(items);
        // realloc leaves the added part undefined, so it is zeroed here.
        for (int i = m_nCapacity; i < capacity; ++i)
            items[i] = 0;
        m_pItems = items;
        m_nCapacity = capacity;
    }
    // Even a plain read through at() extends the size.
    if (index >= m_nSize)
        m_nSize = index + 1;
    return m_pItems[index];
}

void zqIntArray_C::fill(int32_t value)
{
    // Fills the whole capacity, not just the size in use.
    for (int i = 0; i < m_nCapacity; ++i)
        m_pItems[i] = value;
    m_nSize = m_nCapacity;
}
