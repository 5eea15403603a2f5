#pragma once
// Where the icon files of points of interest and lines lie: the program's icon pool or the
// open project. Callers ask either manager the same way. The managers are function-local
// statics that live until the process ends, so nobody deletes one through this base.

#include "Platform/mfc/CString.h"

class hxlNameList_C;

class IconMgr
{
public:
    // 0, or 5 when a file could not be deleted.
    virtual int removeIcon(const CString& name) = 0;
    // Fills the list with the icons' file names (and extensions); the count.
    virtual int listIcons(hxlNameList_C& list) = 0;
    // The icon's file; empty when there is none.
    virtual CString getIconPath(const CString& name) = 0;

    const CString& getFolder() const { return m_strFolder; }

protected:
    IconMgr() = default;
    ~IconMgr() = default;

    CString m_strFolder; // ends with a separator
};
