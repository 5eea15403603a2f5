#pragma once
// The named fields through which the sport layer stores the properties of its tracks (type
// "TypeTrack", lines) and users (type "TypeUser", points of interest). Looking a field up means
// walking the type's fields, so the type and each field definition are looked up once per name
// and kept. The records belong to the open project: when the project library closes its
// project the caches are emptied, so a project opened later never sees the ids of the last one.

#include "Platform/mfc/CString.h"

#include <string>
#include <unordered_map>

class hxlType_C;
class hxlValueDef_C;

class CSportFieldCache
{
public:
    CSportFieldCache(int kind, const wchar_t* typeName);

    // Null while no project is open; nothing is cached then.
    hxlType_C* getType();
    // Null without a type. A definition that could not be made stays cached as null.
    hxlValueDef_C* getField(const CString& name);
    void clear();
    // How often the project was asked for a field definition since the last clear.
    int getSearchCount() const { return m_nSearches; }

private:
    int m_nKind;
    CString m_strTypeName;
    hxlType_C* m_pType = nullptr;
    std::unordered_map<std::wstring, hxlValueDef_C*> m_fields;
    int m_nSearches = 0;
};

CSportFieldCache& getTrackFieldCache();
CSportFieldCache& getUserFieldCache();

inline hxlType_C* getTrackType()
{
    return getTrackFieldCache().getType();
}
inline hxlValueDef_C* getTrackField(const CString& name)
{
    return getTrackFieldCache().getField(name);
}
inline hxlType_C* getUserType()
{
    return getUserFieldCache().getType();
}
inline hxlValueDef_C* getUserField(const CString& name)
{
    return getUserFieldCache().getField(name);
}

// Calls back (on the closing thread) whenever the project library is about to close its
// project; the sport layer's caches of project records hang on it.
void addSportProjectCloseHandler(void (*handler)());
