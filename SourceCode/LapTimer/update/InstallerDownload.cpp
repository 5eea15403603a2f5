/*
 * Fetches the installer into a folder made for that one call and gives it to the launcher only
 * after its checksum has matched. The path is made first because the download and the launcher
 * both work on it. The launcher's answer becomes the started flag, which stays false on every
 * earlier exit.
 */
#include "InstallerDownload.h"

#include "GuiServices.h"
#include "LangString.h"
#include "ShellHelpers.h"

#include "Platform/FormatW.h"

bool CInstallerNotice::startInstaller(const std::wstring& path, const std::wstring& version)
{
    CString format;
    loadLangString(2170, format);
    CString text;
    text.Format(plat::runtimeFormat(format.GetString()), version.c_str());
    // The path on a line of its own, so it can be copied whole.
    text += L"\n";
    text += CString(path);
    guiServices().messageBox(text, kGuiMessageInformation);
    return false;
}

std::wstring makeInstallerPath()
{
    const CString folder = makeTempWorkFolder();
    // The empty path is the failure signal that downloadInstaller and updateProgram test before
    // they download.
    if (folder.IsEmpty())
        return {};
    return folder.str() + L"/Lapmira_installer_T.exe";
}

InstallerRun_S downloadInstaller(const std::wstring& storage, const std::wstring& checksum,
                                 const std::wstring& version, sharedProgress_V* progress,
                                 installerLauncher_V& launcher, const std::atomic<bool>* cancel)
{
    InstallerRun_S run;
    run.path = makeInstallerPath();
    // The outcome is still its initial kDownloadFailed here, so a missing address or folder reads
    // as a failed download.
    if (storage.empty() || run.path.empty())
        return run;
    run.outcome = downloadVerified(storageAddress(storage, kInstallerOnStorage, false, 0), run.path, checksum,
                                   progress, cancel);
    if (run.outcome == kDownloadVerified)
        run.started = launcher.startInstaller(run.path, version);
    return run;
}
