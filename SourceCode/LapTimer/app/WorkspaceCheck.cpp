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
// "Another program is using %s ... Yes to try again, or No to quit"
constexpr int kStoreInUseText = 2904;
// "%s cannot be read (%s) ... Yes to try again, or No to quit"
constexpr int kStoreUnreadableText = 2906;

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
    const CString text = formatText(2454, {list.listPath(), list.unreadableReason(), kept});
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
    const CString text =
        formatText(kDamagedTrackStoreText, {tracks.getPath(), tracks.unreadableReason(), kept});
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

// A store file that could not be read for a cause outside it (another program holding it past
// the wait, no right to it, a failed read) is whole as far as anyone knows: it is never offered
// as damaged nor moved. Said, and read again once the user has put it right, or the program quits
// with the file as it was. True to read it again.
bool askToReadAgain(const CString& file, WriteFault_E fault, const CString& reason, const wchar_t* store)
{
    const CString text = fault == faultBusy ? formatText(kStoreInUseText, {file})
                                            : formatText(kStoreUnreadableText, {file, reason});
    if (guiServices().askYesNo(text))
    {
        writeDebugLog(CString(L"[Startup] the ") + store + L" is read again\n");
        return true;
    }
    writeDebugLog(CString(L"[Startup] the ") + store + L" cannot be read (" +
                  (fault == faultBusy ? L"another program holds it" : L"not damaged") + L"): quit\n");
    return false;
}

// The list read at last, or a new one beside a damaged one; false to quit.
bool listReadable(CSessListDb& list)
{
    for (WriteFault_E fault = list.readFault(); fault != faultNone; fault = list.readFault())
    {
        if (fault == faultDamaged)
            return offerNewList(list);
        if (!askToReadAgain(list.listPath(), fault, list.unreadableReason(), L"session list"))
            return false;
        list.initPath();
    }
    return true;
}

bool trackStoreReadable(CLocalTrackDb& tracks)
{
    for (WriteFault_E fault = tracks.readFault(); fault != faultNone; fault = tracks.readFault())
    {
        if (fault == faultDamaged)
            return offerNewTrackStore(tracks);
        if (!askToReadAgain(tracks.getPath(), fault, tracks.unreadableReason(), L"track store"))
            return false;
        tracks.readAgain();
    }
    return true;
}
} // namespace

bool checkWorkspaceAtStart(const CString& workspace, const CString& dataFolder)
{
    sweepLeftovers(workspace, dataFolder);
    if (!listReadable(*CSessListDb::getInstance()))
        return false;
    if (!trackStoreReadable(CLocalTrackDb::getInstance()))
        return false;
    const CString sessions = sessionsFolderOf(workspace);
    if (sessions.IsEmpty())
        return true;
    if (const int err = folderWriteError(sessions))
        guiServices().messageBox(formatText(2455, {workspace, writeFailureReason(err)}), kGuiMessageError);
    return true;
}
