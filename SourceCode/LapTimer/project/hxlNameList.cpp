/*
 * Keeps name/value entries in a vector and tracks its own capacity figure, which add grows and
 * removeAll resets.
 */
#include "hxlNameList.h"

void hxlNameList_C::removeAll(int capacity)
{
    // Swapping with an empty vector releases the old storage, which clear() would keep; a negative
    // capacity then counts as 0.
    std::vector<Entry_S>().swap(m_entries);
    m_nCapacity = capacity > 0 ? capacity : 0;
    m_entries.reserve(static_cast<size_t>(m_nCapacity));
}

void hxlNameList_C::add(const CString& name, const CString& value)
{
    if (getCount() >= m_nCapacity)
    {
        m_nCapacity = m_nCapacity == 0 ? 32 : m_nCapacity * 2;
        m_entries.reserve(static_cast<size_t>(m_nCapacity));
    }
    m_entries.push_back(Entry_S{name, value, 0});
}

CString hxlNameList_C::getName(int i) const
{
    return i >= 0 && i < getCount() ? m_entries[static_cast<size_t>(i)].name : CString();
}

CString hxlNameList_C::getValue(int i) const
{
    return i >= 0 && i < getCount() ? m_entries[static_cast<size_t>(i)].value : CString();
}
