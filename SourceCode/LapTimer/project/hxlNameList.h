#pragma once
// A growable list of name/value entries with a state the list's user keeps per entry; the
// folder listings put a file name (with extension) and its extension (with the dot) in it.

#include "Platform/mfc/CString.h"

#include <vector>

class hxlNameList_C
{
public:
    struct Entry_S
    {
        CString name;
        CString value;
        int state = 0;
    };

    // Drops every entry; with a capacity above 0 room for that many is made at once.
    void removeAll(int capacity);
    // Room doubles when full (32 the first time).
    void add(const CString& name, const CString& value);

    int getCount() const { return static_cast<int>(m_entries.size()); }
    int getCapacity() const { return m_nCapacity; }
    // Empty when i lies outside the list.
    CString getName(int i) const;
    CString getValue(int i) const;
    Entry_S& at(int i) { return m_entries.at(static_cast<size_t>(i)); }
    const Entry_S& at(int i) const { return m_entries.at(static_cast<size_t>(i)); }

private:
    std::vector<Entry_S> m_entries;
    int m_nCapacity = 0;
};
