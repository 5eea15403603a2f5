#pragma once
// The command object of the project commands: the journalled track export to the old exchange
// format that the export wizard uses, and the table of eight project commands, which only its
// own registerCommands registers (the start-up does not).

#include "cmdObj.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class hxlLine_C;

// What the project commands need of the map page and photo export; installed when that part
// of the program is there, absent otherwise (the commands then report failure).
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
    virtual bool exportProjectHtml(const CString& pageUrl, const CString& fileName, const CString& prefix,
                                   const std::vector<hxlLine_C*>& lines, const std::vector<void*>& photos,
                                   int photoSize) = 0;
};

class prjCmdObj_C : public cmdObj_V
{
public:
    static prjCmdObj_C* getInstance();
    void registerCommands() override;

    CmdResult* doExportTrack(const CString& ext, const CString& fileName,
                             const std::vector<hxlLine_C*>& lines);
    CmdResult* exportKmz(const CString& kmzFile, const std::vector<hxlLine_C*>& lines,
                         const std::vector<CString>& photoPaths, int photoSize);
    CmdResult* exportHtml(const CString& ext, const CString& fileName, const CString& pageUrl,
                          const CString& prefix, const std::vector<hxlLine_C*>& lines,
                          const std::vector<CString>& photoPaths, int photoSize);
    CmdResult* viewInGoogleEarth();
    CmdResult* exitProg();

    static void setProjectExport(projectExport_V* exporter);
    // The installed one; null until the map layer installs it.
    static projectExport_V* projectExport();
    // The error message box (text only; the caption is the program's).
    static void setErrorBox(std::function<void(const CString&)> box);
    // The application's shut-down steps; their exit code.
    static void setShutdown(std::function<int()> shutdown);

private:
    prjCmdObj_C() = default;
    static bool s_bRegistered;
};
