#pragma once
// The project library: one object for the whole program. It knows the folders of the project
// store, holds the one open project, creates, opens and closes projects, finds or creates
// types and fields by name, and answers terrain heights. A project is a folder with
// obuser.obx, obuser.poi, maybe one .bin file, and the folders imagegrid, icon and attachfile;
// it is never worked on in place: opening copies it into a working folder under ActiveProject
// in the data folder, and closing deletes that copy without writing anything back. Each
// instance of the library (each running program) works in a folder of its own there,
// "<pid>-<n>", which it holds by an flock on "<pid>-<n>.lock" beside it; another instance
// removes that folder only once the lock is free.
// getDataFolder may be called from any thread; everything else from the GUI thread only.

#include "Platform/mfc/CString.h"

#include <memory>

class hxlDoc_C;
class hxlTerrain_C;
class hxlType_C;
class hxlImageCodec_V;
class hxlValueDef_C;
class zqUserProject_C;

class hxlLib_C
{
public:
    enum Error_E
    {
        errNone = 0,
        errFolder = 2,   // the project folder or one of its subfolders could not be made
        errDatabase = 3, // the project database could not be made
        errOpen = 15,    // no free working-folder name, or the copy did not open
        errExists = 16,  // a project of that name exists already
    };
    enum TypeKind_E
    {
        kindPOI = 9,
        kindLine = 11,
    };

    hxlLib_C();
    // Closes the open project without notification, which deletes its working copy.
    ~hxlLib_C();
    hxlLib_C(const hxlLib_C&) = delete;
    hxlLib_C& operator=(const hxlLib_C&) = delete;

    // documentsDataFolder(); any thread may call it.
    CString getDataFolder() const;

    // root: the program's folder (its "icon" folder is the icon pool). Takes this instance's
    // working area and empties ActiveProject of the areas whose instances have ended.
    void init(const CString& root);
    // What cuts an older project's pictures into tiles when it opens (not owned; null: none),
    // handed by the library's owner from the program's services.
    void setImageCodec(hxlImageCodec_V* codec) { m_pImageCodec = codec; }
    // Exact comparison, letter case included, with the subfolders of the projects folder.
    bool IsProjectExist(const CString& name) const;
    // Makes the project in the projects folder and opens it; null with the error on failure
    // (a failed create can leave the new, empty project folder behind).
    hxlDoc_C* createProject(const CString& name, int* error);
    // Opens a working copy of the saved project; null with errOpen on failure. The open
    // project (if any) is closed first.
    zqUserProject_C* OpenProject(const CString& name, int* error);
    // With notify, the project-tool registry hears code 1 first. 0, or 5 when the working
    // folder could not be deleted.
    int CloseActiveProject(bool notify);

    // The first top-level type of that kind and exact name, made (with the name as icon name
    // and the default flag) when there is none; null when no project is open.
    hxlType_C* findOrCreateType(int kind, const CString& name);
    hxlValueDef_C* findOrCreateField(hxlType_C* type, const CString& name, int dataKind, int option);

    // Metres from the elevation tiles; 0 where none is had.
    int getTerrainHeight(double latitude, double longitude);

    hxlDoc_C* getDoc() const { return m_pDoc; }
    zqUserProject_C* getUserProject() const { return m_pUserProject.get(); }
    const CString& getProjectName() const { return m_strProjectName; }
    const CString& getWorkingFolder() const { return m_strWorkingFolder; }
    // With a trailing separator; set by the caller before the first create or open.
    const CString& getProjectsFolder() const { return m_strProjectsFolder; }
    void setProjectsFolder(const CString& folder);
    const CString& getProgramFolder() const { return m_strProgramFolder; }
    const CString& getActiveProjectFolder() const { return m_strActiveProjectFolder; }
    const CString& getSavedProjectFolder() const { return m_strSavedProjectFolder; }
    const CString& getSavedImageGrid() const { return m_strSavedImageGrid; }
    const CString& getWorkingImageGrid() const { return m_strWorkingImageGrid; }
    const CString& getSavedAttachments() const { return m_strSavedAttachments; }
    const CString& getWorkingAttachments() const { return m_strWorkingAttachments; }

private:
    // This instance's folder under "ActiveProject" in the data folder, taken (and locked) when
    // it has none yet; empty when none could be made.
    const CString& activeProjectFolder();
    // Removes this instance's folder and lets go of its lock.
    void releaseInstanceFolder();
    void upgradeOldLayout(const CString& savedFolder);

    std::unique_ptr<zqUserProject_C> m_pUserProject;
    hxlDoc_C* m_pDoc = nullptr;
    hxlImageCodec_V* m_pImageCodec = nullptr;
    CString m_strProjectName;
    CString m_strWorkingFolder;
    CString m_strProjectsFolder;
    CString m_strProgramFolder;
    CString m_strSavedImageGrid;
    CString m_strWorkingImageGrid;
    CString m_strWorkingAttachments;
    CString m_strSavedAttachments;
    CString m_strActiveProjectFolder;
    CString m_strSavedProjectFolder;
    int m_nInstanceLock = -1;
    std::unique_ptr<hxlTerrain_C> m_pTerrain;
};

hxlLib_C& getHxlLib();
