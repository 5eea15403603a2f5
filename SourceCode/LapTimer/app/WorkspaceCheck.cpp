#include "WorkspaceCheck.h"

#include "DebugLog.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "WriteFailure.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>

namespace
{
// The question about a damaged track store, as 2454 asks about the session list.
constexpr int kDamagedTrackStoreText = 2488;
constexpr int kNewTrackStoreFailedText = 2489;

CString formatText(int id, std::initializer_list<CString> values)
{
    CString format;
    loadLangString(id, format);
    CString text;
    auto it = values.begin();
    if (values.size() == 1)
        text.Format(plat::runtimeFormat(format), it[0].GetString());
    else if (values.size() == 2)
        text.Format(plat::runtimeFormat(format), it[0].GetString(), it[1].GetString());
    else
        text.Format(plat::runtimeFormat(format), it[0].GetString(), it[1].GetString(), it[2].GetString());
    return text;
}

void sweepLeftovers(const CString& workspace, const CString& dataFolder)
{
    int removed = 0;
    for (const CString& folder : {workspace, sessionsFolderOf(workspace), dataFolder + L"/maps/bcns",
                                  dataFolder + L"/TrackMap/MyBeacon", getRallyFolder()})
    {
        if (!folder.IsEmpty())
            removed += plat::removeReplaceLeftovers(plat::wideToUtf8(folder.str()));
    }
    // Wherever the user saved to: the replacements recorded by runs that never finished them.
    removed += plat::removeRecordedReplaceLeftovers();
    const int folders = removeEndedTempWorkFolders();
    if (folders > 0)
    {
        CString line;
        line.Format(L"[Startup] removed %d work folder(s) of ended runs\n", folders);
        writeDebugLog(line);
    }
    if (removed > 0)
    {
        CString line;
        line.Format(L"[Startup] removed %d unfinished file replacement(s) of an earlier run\n", removed);
        writeDebugLog(line);
    }
}

// The damaged list: a new one beside it, or quit.
bool offerNewList(CSessListDb& list)
{
    // One name, taken when the question is asked: the file is kept under the name the user read.
    const CString kept = list.damagedKeepPath();
    const CString text = formatText(2454, {list.listPath(), list.damageReason(), kept});
    if (!guiServices().askYesNo(text))
    {
        writeDebugLog(L"[Startup] the session list cannot be read: quit\n");
        return false;
    }
    int err = 0;
    if (!list.startNewListBeside(kept, &err))
    {
        guiServices().messageBox(formatText(2458, {list.listPath(), writeFailureReason(err ? err : EIO)}),
                                 kGuiMessageError);
        return false;
    }
    writeDebugLog(L"[Startup] the damaged session list is kept as " + kept + L"; a new list is started\n");
    return true;
}


// The damaged track store: a new one beside it, or quit. Without it every session's track and
// gates would be lost from view and every track edit refused without a word.
bool offerNewTrackStore(CLocalTrackDb& tracks)
{
    const CString kept = tracks.damagedKeepPath();
    const CString text = formatText(kDamagedTrackStoreText, {tracks.getPath(), tracks.damageReason(), kept});
    if (!guiServices().askYesNo(text))
    {
        writeDebugLog(L"[Startup] the track store cannot be read: quit\n");
        return false;
    }
    int err = 0;
    if (!tracks.startNewBeside(kept, &err))
    {
        guiServices().messageBox(formatText(kNewTrackStoreFailedText, {tracks.getPath(), writeFailureReason(err ? err : EIO)}),
                                 kGuiMessageError);
        return false;
    }
    writeDebugLog(L"[Startup] the damaged track store is kept as " + kept + L"; a new one is started\n");
    return true;
}
} // namespace

bool checkWorkspaceAtStart(const CString& workspace, const CString& dataFolder)
{
    sweepLeftovers(workspace, dataFolder);
    CSessListDb& list = *CSessListDb::getInstance();
    if (list.isDamaged() && !offerNewList(list))
        return false;
    CLocalTrackDb& tracks = CLocalTrackDb::getInstance();
    if (tracks.isDamaged() && !offerNewTrackStore(tracks))
        return false;
    const CString sessions = sessionsFolderOf(workspace);
    if (sessions.IsEmpty())
        return true;
    if (const int err = folderWriteError(sessions))
        guiServices().messageBox(formatText(2455, {workspace, writeFailureReason(err)}), kGuiMessageError);
    return true;
}
