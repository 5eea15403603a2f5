#pragma once
// The program's own icons, in the folder "icon" of the program folder.

#include "IconMgr.h"

class SystemPoolIconMgr : public IconMgr
{
public:
    void setFolder(const CString& folder);

    // Deletes the icon's file (found by name with or without extension).
    int removeIcon(const CString& name) override;
    int listIcons(hxlNameList_C& list) override;
    // The same file for "Flag" and "Flag.png".
    CString getIconPath(const CString& name) override;
};

SystemPoolIconMgr& getSystemPoolIconMgr();
