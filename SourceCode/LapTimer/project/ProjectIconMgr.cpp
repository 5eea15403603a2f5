/*
 * Tracks the open project's icons as a list of names with a state, and decides from that list
 * which ones exist. setup must come first: it sets the folders and loads the list from the saved
 * project. Removal only marks entries and deletes no file here.
 */
#include "ProjectIconMgr.h"

#include "hxlFolderScan.h"

ProjectIconMgr& getProjectIconMgr()
{
    static ProjectIconMgr s_mgr;
    return s_mgr;
}

void ProjectIconMgr::setup(const CString& workingFolder, const CString& savedFolder)
{
    m_strFolder = joinPath(workingFolder, L"icon", true);
    m_strSavedProjectFolder = savedFolder;
    m_strSavedIconFolder = joinPath(savedFolder, L"icon", true);
    listFiles(m_strSavedIconFolder, m_icons);
    m_bModified = false;
}

int ProjectIconMgr::removeIcon(const CString& name)
{
    for (int i = 0; i < m_icons.getCount(); ++i)
    {
        if (m_icons.at(i).name == name)
            m_icons.at(i).state = stateRemoved;
    }
    m_bModified = true;
    return 0;
}

int ProjectIconMgr::listIcons(hxlNameList_C& list)
{
    list.removeAll(0);
    for (int i = 0; i < m_icons.getCount(); ++i)
    {
        const hxlNameList_C::Entry_S& e = m_icons.at(i);
        if (e.state != stateRemoved)
            list.add(e.name, e.value);
    }
    return list.getCount();
}

CString ProjectIconMgr::getIconPath(const CString& name)
{
    for (int i = 0; i < m_icons.getCount(); ++i)
    {
        const hxlNameList_C::Entry_S& e = m_icons.at(i);
        if (e.name != name || e.state == stateRemoved)
            continue;
        // The state picks the folder: saved icons are looked up in the saved project, others in
        // the working folder.
        return findFileInFolder(e.state == stateSaved ? m_strSavedIconFolder : m_strFolder, name);
    }
    return CString();
}
