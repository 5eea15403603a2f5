#pragma once
// The photos' own project: the file records of the photos and media items the user added, with
// their place marks, in a folder that outlives the run. The sport database is made anew in a
// temporary folder each run, so records kept there would be gone at the next start.

#include "Platform/mfc/CString.h"

#include <memory>

class hxlDoc_C;
class zqUserProject_C;

class CPhotoProject
{
public:
    CPhotoProject();
    ~CPhotoProject();
    CPhotoProject(const CPhotoProject&) = delete;
    CPhotoProject& operator=(const CPhotoProject&) = delete;

    static CPhotoProject& getInstance();

    // Opens the project in the folder, making folder and project when there is none; an open
    // project is closed first. False when neither worked.
    bool open(const CString& folder);
    // Puts every change on disk; false when none is open or the write failed.
    bool flush();
    // Flushes and closes.
    void close();
    hxlDoc_C* getDoc() const;
    const CString& getFolder() const { return m_strFolder; }

private:
    std::unique_ptr<zqUserProject_C> m_pProject;
    CString m_strFolder;
};
