#include "AppStartup.h"

#include "CmdLineParser.h"
#include "CmdRegistry.h"
#include "DebugLog.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "ShellFileOps.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "StdioFileEx.h"
#include "TrackCmdObj.h"
#include "zqSysInfo.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>

const wchar_t* const kAppTitle = L"Kelvra - Lapmira Version 3.99.830";
const wchar_t* const kAppVersionText = L"3.99.830";

namespace
{
const wchar_t* const kSessionsSub = L"/sessions/";
const wchar_t* const kContinueFile = L"conversion_continue.txt";
const wchar_t* const kDoneFile = L"conversion_done.txt";
// The command journal's files in the workspace, unless the command line names others.
const char* const kJournalFile = "cmdLog.cmd";
const char* const kDumpFile = "dump.log";

bool isFolder(const CString& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(plat::wideToUtf8(path.str()), ec);
}

bool isFile(const CString& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::wideToUtf8(path.str()), ec);
}

// A workspace folder with nothing in it but the command journal this start opened there (a
// folder the user made for it, or emptied): a new workspace. An older program's workspace holds
// that program's files, and converting nothing would end in "Database update completed" and a
// restart for no cause. False when the folder cannot be read: it is then left as it was found.
bool holdsOnlyTheJournal(const CString& workspace)
{
    std::error_code ec;
    std::filesystem::directory_iterator entry(plat::wideToUtf8(workspace.str()), ec);
    if (ec)
        return false;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(ec))
    {
        if (ec)
            return false;
        const std::string name = entry->path().filename().string();
        if (name != kJournalFile && name != kDumpFile)
            return false;
    }
    return !ec;
}

bool removeFile(const CString& path)
{
    std::error_code ec;
    return std::filesystem::remove(plat::wideToUtf8(path.str()), ec);
}

// The sessions folder of a first start, made with the conversion's continue file already in it:
// built under a name of its own beside and renamed into place, so that a stop at any moment leaves
// either no sessions folder (the next start converts anew) or one whose continue file makes the
// next start carry on. False when it could not be made so.
bool makeSessionsFolderToConvert(const CString& sessionsFolder)
{
    std::string target = plat::wideToUtf8(sessionsFolder.str());
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    const std::string making = target + ".lmnew";
    std::error_code ec;
    // What a stop left of an earlier try.
    std::filesystem::remove_all(making, ec);
    const bool made = plat::ensureFolder(making) &&
                      plat::writeNewFile(making + "/" + plat::wideToUtf8(kContinueFile), "0") &&
                      ::rename(making.c_str(), target.c_str()) == 0 && plat::syncParentFolder(target);
    if (!made)
        std::filesystem::remove_all(making, ec);
    return made;
}

bool makeFolders(const CString& path)
{
    return plat::ensureFolder(plat::wideToUtf8(path.str()));
}

CString withTrailingSlash(CString path)
{
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
        path += L"/";
    return path;
}

// The leading decimal number of the text, as the C library reads one; 0 when there is none.
int leadingNumber(const CString& text)
{
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

bool isWinLanguageWithoutTranslation(WORD language)
{
    switch (language)
    {
    case 1029: // Czech
    case 1042: // Korean
    case 1043: // Dutch
    case 1049: // Russian
    case 1054: // Thai
        return true;
    default:
        return false;
    }
}

} // namespace

CString joinCommandLine(const std::vector<std::string>& args)
{
    std::wstring line;
    for (const std::string& a : args)
    {
        std::wstring arg = plat::utf8ToWide(a);
        if (arg.find(L' ') != std::wstring::npos && arg.find(L'"') == std::wstring::npos)
        {
            const size_t colon = arg.find(L':');
            const bool isSwitch = !arg.empty() && (arg[0] == L'-' || arg[0] == L'/');
            if (isSwitch && colon != std::wstring::npos && arg.find(L' ') > colon)
                arg = arg.substr(0, colon + 1) + L"\"" + arg.substr(colon + 1) + L"\"";
            else
                arg = L"\"" + arg + L"\"";
        }
        if (!line.empty())
            line += L' ';
        line += arg;
    }
    return CString(line);
}

CString getDefaultWorkspace()
{
    CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    if (!workspace.IsEmpty())
        return workspace;
    CString base = CString(plat::utf8ToWide(plat::documentsFolder()));
    if (base.IsEmpty() || !isFolder(base))
        base = CString(plat::utf8ToWide(plat::homeFolder()));
    workspace = withTrailingSlash(base) + L"Lapmira_Workspace";
    CRegistrySetting::g_SetWorkspaceLocation(workspace);
    return workspace;
}

CommandJournalPaths_S commandJournalPaths(const CString& workspace, const CString& cmdLine)
{
    const CString base = withTrailingSlash(workspace);
    CommandJournalPaths_S paths{base + CString(plat::utf8ToWide(kJournalFile)),
                                base + CString(plat::utf8ToWide(kDumpFile))};
    const CCmdLineParser parser(cmdLine.GetString(), false);
    parser.getValueInto(L"log", paths.journal);
    parser.getValueInto(L"dump", paths.dump);
    return paths;
}

WORD resolveDisplayLanguage(WORD stored, WORD userLanguage, bool& store)
{
    store = false;
    if (stored == 0)
    {
        store = true;
        return userLanguage;
    }
    if (isWinLanguageWithoutTranslation(stored))
    {
        store = true;
        return kLangEnglishUS;
    }
    return stored;
}

StartupServices_S sportStartupServices(hxlImageCodec_V* imageCodec)
{
    StartupServices_S services;
    services.openProject = [](const CString& folder) { return CSportProjMgr::getInstance()->open(folder); };
    services.initProjectLibrary = [imageCodec](const CString& programFolder) {
        CSportProjMgr::getInstance()->initLib(programFolder, imageCodec);
    };
    services.setDisplayTimeZone = [](int biasMinutes, const CString& presetName) {
        setNewTrackTimeZone(biasMinutes, presetName);
    };
    services.registerCommandTables = [](trackCmdObj_C& trackCommands) { RegisterCmdTable(trackCommands); };
    return services;
}

CAppStartup::CAppStartup() = default;

void CAppStartup::initCommandJournal(const CString& cmdLine)
{
    const CommandJournalPaths_S paths = commandJournalPaths(getDefaultWorkspace(), cmdLine);
    getCmdRegistry()->open(paths.journal.GetString(), paths.dump.GetString());
}

WORD CAppStartup::setupDisplayLanguage()
{
    bool store = false;
    const WORD language =
        resolveDisplayLanguage(CRegistrySetting::g_GetDisplayLanguage(), getUserDefaultUiLanguage(), store);
    if (store)
        CRegistrySetting::g_SetDisplayLanguage(language);
    writeDebugLog(L"[SetupUiAdvancedOptions] Enable Custom Language\n");
    setLangStringLanguage(language);
    writeDebugLog(L"[SetupUiAdvancedOptions] Set used language to resource manager\n\n");
    return language;
}

CString CAppStartup::prepareAppDataFolder()
{
    const CString folder = CString(plat::utf8ToWide(plat::localAppDataFolder() + "/Lapmira"));
    makeFolders(folder);
    return folder;
}

CString CAppStartup::prepareWorkspace()
{
    const CString workspace = getDefaultWorkspace();
    if (!isFolder(workspace) || holdsOnlyTheJournal(workspace))
        makeFolders(workspace + kSessionsSub);
    return workspace;
}

void CAppStartup::prepareConversion(const CString& workspace)
{
    m_strSessionsFolder = workspace + kSessionsSub;
    m_nConvertStep = 0;
    const bool sessionsExisted = isFolder(m_strSessionsFolder);
    bool continueFound = false;
    const CString continuePath = m_strSessionsFolder + kContinueFile;
    // The continue file stays until the conversion has ended (timer 4): a start stopped before its
    // pass began leaves it for the next one.
    if (sessionsExisted && isFile(continuePath))
    {
        continueFound = true;
        CStdioFileEx file;
        if (file.Open(continuePath.GetString(), CFile::modeRead | CFile::typeText))
        {
            CString line;
            if (file.ReadString(line))
                m_nConvertStep = leadingNumber(line);
            file.Close();
        }
    }
    if (!sessionsExisted && !makeSessionsFolderToConvert(m_strSessionsFolder))
    {
        writeDebugLog(L"[prepareConversion] the sessions folder could not be made with its continue file\n");
        makeFolders(m_strSessionsFolder);
    }
    if (!sessionsExisted || continueFound)
        initPrjMgr(CString());
}

ConversionHandover_S CAppStartup::handOverConversion()
{
    ConversionHandover_S handover;
    if (m_bPrjMgrOpened)
    {
        handover.convertStep = m_nConvertStep;
        handover.dbConvertState = 1;
        return handover;
    }
    const CString donePath = m_strSessionsFolder + kDoneFile;
    if (!m_strSessionsFolder.IsEmpty() && isFile(donePath))
    {
        removeFile(donePath);
        handover.dbConvertState = 5;
    }
    initPrjMgr(makeTempWorkFolder());
    return handover;
}

void CAppStartup::initPrjMgr(const CString& folder)
{
    writeDebugLog(L"InitPrjMgr ... [Start]\n");
    if (m_services.initProjectLibrary)
    {
        const zqSysInfo_C* info = getCmdRegistry()->sysInfo();
        m_services.initProjectLibrary(info && info->programFolder() ? CString(info->programFolder())
                                                                    : CString());
    }
    const CString projectFolder = folder.IsEmpty() ? getDefaultWorkspace() : folder;
    m_strPrjMgrFolder = projectFolder;
    const int rc = m_services.openProject ? m_services.openProject(projectFolder) : 0;
    if (rc != 0)
    {
        CString line;
        line.Format(L"Init ProjMgr Failed, error code = %d \n", rc);
        writeDebugLog(line);
    }
    else
    {
        m_bPrjMgrOpened = true;
    }
    copyProgressBarScripts(projectFolder);
    if (m_services.setDisplayTimeZone)
        m_services.setDisplayTimeZone(CRegistrySetting::g_GetDispTimeZoneBias(),
                                      CRegistrySetting::g_GetPresetDispTimeZone());
    writeDebugLog(L"InitPrjMgr ... [Done]\n\n");
}

void CAppStartup::copyProgressBarScripts(const CString& folder)
{
    const zqSysInfo_C* info = getCmdRegistry()->sysInfo();
    if (!info || !info->programFolder() || folder.IsEmpty())
        return;
    const CString source = withTrailingSlash(CString(info->programFolder())) + L"web/jsprogressbarhandler/*";
    // The pages only lose their progress bar's look, and every start copies again.
    if (!copyFolderShell(source.GetString(), withTrailingSlash(folder).GetString(), true))
        writeDebugLog(L"[CAppStartup::copyProgressBarScripts] copy ... [fail]\n");
}
