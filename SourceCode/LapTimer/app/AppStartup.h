#pragma once
// The toolkit-free part of bringing the program up: the command line and the command journal,
// the workspace, the display language, the project manager's folder and the legacy-conversion
// hand-over to the main frame. The application object runs these in its start-up order and
// keeps one CAppStartup for the run.

#include "UserUiLanguage.h"

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <functional>
#include <string>
#include <vector>

class hxlImageCodec_V;
class trackCmdObj_C;

extern const wchar_t* const kAppTitle;
// The program's version as the AppVer option stores it.
extern const wchar_t* const kAppVersionText;

// argv[1..] as one command line; an argument with blanks is quoted (for "-key:value" only its
// value), as the switch parser expects.
CString joinCommandLine(const std::vector<std::string>& args);

// The workspace option, or (when it is empty) "Lapmira_Workspace" in the user's documents
// folder, or in the home folder when there is no documents folder; that choice is stored.
CString getDefaultWorkspace();

struct CommandJournalPaths_S
{
    CString journal;
    CString dump;
};
// cmdLog.cmd and dump.log in the workspace, unless the switches "log" and "dump" name others.
CommandJournalPaths_S commandJournalPaths(const CString& workspace, const CString& cmdLine);

// The display language to use for the run, and whether it is to be stored: a stored 0 becomes
// the user's language, the languages without a translation become US English.
WORD resolveDisplayLanguage(WORD stored, WORD userLanguage, bool& store);

// What the legacy conversion learns at start-up (the frame's conversion state and step, handed
// over by CDbConversionController::setStartState): 1 = the conversion runs in this start, 5 =
// it finished in the previous run.
struct ConversionHandover_S
{
    int dbConvertState = 0;
    int convertStep = 0;
};

// The services of other subsystems start-up calls. A new CAppStartup has none (an empty open
// counts as opened); the application installs sportStartupServices() and puts the project
// manager's open on a worker with a progress window; tests put fakes in their place.
struct StartupServices_S
{
    // Opens the sport project manager on a folder: 0 on success, else its error code.
    std::function<int(const CString& folder)> openProject;
    // Initialises the project library on the program folder.
    std::function<void(const CString& programFolder)> initProjectLibrary;
    // Hands the display time zone (bias in minutes, preset name) to the sport project manager.
    std::function<void(int biasMinutes, const CString& presetName)> setDisplayTimeZone;
    // Registers the command objects' tables with the command journal, the track commands' those
    // of the object the caller owns (made with the program's project services).
    std::function<void(trackCmdObj_C& trackCommands)> registerCommandTables;
};

// The sport project manager's open and initLib (the project library handed `imageCodec`, the
// program's), setNewTrackTimeZone and RegisterCmdTable.
StartupServices_S sportStartupServices(hxlImageCodec_V* imageCodec);

class CAppStartup
{
public:
    CAppStartup();

    StartupServices_S& services() { return m_services; }

    // The command journal and the dump log, at the paths of commandJournalPaths.
    void initCommandJournal(const CString& cmdLine);
    // Display language: resolves, stores and hands the language to the string tables.
    WORD setupDisplayLanguage();
    // The application-data folder, created when missing.
    static CString prepareAppDataFolder();
    // The workspace, created with its sessions folder when it does not exist.
    static CString prepareWorkspace();

    // Reads and deletes the conversion continue file; opens the project manager on the
    // workspace when the conversion runs in this start.
    void prepareConversion(const CString& workspace);
    // The frame's conversion state; without an opened project manager the done file is read
    // and deleted and the manager is opened on a fresh temporary folder instead.
    ConversionHandover_S handOverConversion();

    // Opens the project manager on `folder`, or on the workspace when it is empty.
    void initPrjMgr(const CString& folder);
    bool prjMgrOpened() const { return m_bPrjMgrOpened; }
    const CString& prjMgrFolder() const { return m_strPrjMgrFolder; }

    // The program's "web/jsprogressbarhandler" files into `folder`.
    static void copyProgressBarScripts(const CString& folder);

private:
    StartupServices_S m_services;
    bool m_bPrjMgrOpened = false;
    int m_nConvertStep = 0;
    CString m_strSessionsFolder;
    CString m_strPrjMgrFolder;
};
