#pragma once
// The command object of the project commands: the journalled track export to the old exchange
// format that the export wizard uses, and the table of eight project commands, which only an
// object's own registerCommands registers (the start-up does not). An object works with the
// services it is made with.

#include "ProjectServices.h"
#include "cmdObj.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class hxlLine_C;

// What the project commands need of the map page and photo export; in the services when that
// part of the program is there, absent otherwise (the commands then report failure).
class projectExport_V
{
public:
    virtual ~projectExport_V() = default;
    // The photo held under the path; null when none.
    virtual void* findPhoto(const CString& path) = 0;
    virtual bool exportKmz(int a, int b, int c) = 0;
    // progress(percent, text) answers false to stop.
    virtual bool packKmzForTracks(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                                  const std::vector<void*>& photos, int photoSize,
                                  const std::function<bool(int, const CString&)>& progress) = 0;
    // False with *failure saying which file could not be written and why.
    virtual bool exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                                   const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                                   int photoSize, CString* failure) = 0;
};

class prjCmdObj_C : public cmdObj_V
{
public:
    explicit prjCmdObj_C(ProjectServices_S services);
    prjCmdObj_C(const prjCmdObj_C&) = delete;
    prjCmdObj_C& operator=(const prjCmdObj_C&) = delete;

    // The table, dispatched to this object; a name another object registered stays that one's.
    void registerCommands() override;

    // Needs no service. A refused export is told in an error box unless the caller reports the
    // outcome itself (the export wizard: tellFailure false), so the user is told once; a package
    // that could not be written names its file and cause (also in the result's "error").
    static CmdResult* doExportTrack(const CString& ext, const CString& fileName,
                                    const std::vector<hxlLine_C*>& lines, bool tellFailure = true);
    CmdResult* exportKmz(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                         const std::vector<CString>& photoPaths, int photoSize);
    // A page or files folder that cannot be written fails with its file and cause in the
    // result's "error" (failureOf), for the window that asked to say.
    CmdResult* exportHtml(const CString& ext, const CString& fileName, const CString& pageUrl,
                          const CString& prefix, const std::vector<hxlLine_C*>& lines,
                          const std::vector<CString>& photoPaths, int photoSize);
    CmdResult* viewInGoogleEarth();
    CmdResult* exitProg();

private:
    std::vector<void*> photoHandles(const std::vector<CString>& paths) const;

    ProjectServices_S m_services;
    // Its commands go from the journal with it.
    cmdOwnTable_C m_table;
};
