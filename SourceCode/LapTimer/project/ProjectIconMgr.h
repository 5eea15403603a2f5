#pragma once
// The icons of the open project: those of the saved project's "icon" folder, and those added
// to the working copy's "icon" folder while it is open. A removal is only noted; no file goes.

#include "IconMgr.h"
#include "hxlNameList.h"

class ProjectIconMgr : public IconMgr
{
public:
    enum IconState_E
    {
        stateSaved = 0,
        stateAdded = 1,
        stateRemoved = 2,
    };

    // Lists the saved project's icons afresh, all in the saved state.
    void setup(const CString& workingFolder, const CString& savedFolder);

    // Marks every entry of exactly that file name removed.
    int removeIcon(const CString& name) override;
    // The entries not removed, in list order.
    int listIcons(hxlNameList_C& list) override;
    // The first entry whose file name equals name exactly (extension included) and that is not
    // removed: from the saved icon folder or, for an added one, the working icon folder.
    CString getIconPath(const CString& name) override;

    bool isModified() const { return m_bModified; }
    const CString& getSavedIconFolder() const { return m_strSavedIconFolder; }

private:
    CString m_strSavedProjectFolder;
    CString m_strSavedIconFolder;
    bool m_bModified = false;
    hxlNameList_C m_icons;
};

ProjectIconMgr& getProjectIconMgr();
