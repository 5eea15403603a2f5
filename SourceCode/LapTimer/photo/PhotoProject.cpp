/*
 * Holds at most one open user project and hands out its document. Opening closes the former
 * project, opens or creates the one in the folder, then flushes. With none open, getDoc() gives
 * null and flush() false.
 */
#include "PhotoProject.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "zqUserProject.h"

#include "Platform/Utf.h"

#include <filesystem>

namespace fs = std::filesystem;

CPhotoProject::CPhotoProject() = default;

CPhotoProject::~CPhotoProject()
{
    close();
}

CPhotoProject& CPhotoProject::getInstance()
{
    static CPhotoProject project;
    return project;
}

bool CPhotoProject::open(const CString& folder)
{
    // Runs before the folder check, so an empty folder also leaves nothing open.
    close();
    if (folder.IsEmpty())
        return false;
    CString base = folder;
    if (base.Right(1) != L"/")
        base += L"/";
    const fs::path path(plat::wideToUtf8(base.str()));
    std::error_code ec;
    fs::create_directories(path, ec);
    auto project = std::make_unique<zqUserProject_C>();
    // The file obuser.obx decides: present, the project is opened; absent, one is created.
    hxlDoc_C* doc = fs::exists(path / "obuser.obx", ec) ? project->open(base.GetString())
                                                        : project->create(base.GetString(), 0);
    // The new project is still local here, so failure destroys it and m_pProject stays null.
    if (!doc)
        return false;
    m_pProject = std::move(project);
    m_strFolder = folder;
    // A new project is on disk at once, so the next start opens it rather than making it again.
    flush();
    return true;
}

bool CPhotoProject::flush()
{
    hxlDoc_C* doc = getDoc();
    return doc && doc->getDb() && doc->getDb()->flush();
}

void CPhotoProject::close()
{
    if (!m_pProject)
        return;
    // Must precede the reset, since flush() reaches the database through m_pProject.
    flush();
    m_pProject.reset();
    m_strFolder.Empty();
}

hxlDoc_C* CPhotoProject::getDoc() const
{
    return m_pProject ? m_pProject->getDoc() : nullptr;
}
