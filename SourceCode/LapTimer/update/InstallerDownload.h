#pragma once
// The program installer: fetched from the download storage into a fresh private folder, proven
// by the checksum the service named, then handed to the launcher. On this system the launcher
// starts nothing: the installer is made for another one, so the user is told where the proven
// file is and the program keeps running.

#include "CheckedDownload.h"

#include <atomic>
#include <string>

// The installer's place on the download storage, below "/public/".
inline constexpr const wchar_t* kInstallerOnStorage = L"Lapmira/Lapmira_installer_T.exe";

class installerLauncher_V
{
public:
    virtual ~installerLauncher_V() = default;
    // True when the installer was started (the program then ends).
    virtual bool startInstaller(const std::wstring& path, const std::wstring& version) = 0;
};

// Tells the user (string 2170, then the path) that `version` is out and where its proven
// installer is; starts nothing and answers false.
class CInstallerNotice : public installerLauncher_V
{
public:
    bool startInstaller(const std::wstring& path, const std::wstring& version) override;
};

// <new private folder>/Lapmira_installer_T.exe, a new folder for every call; empty when no folder
// could be made.
std::wstring makeInstallerPath();

struct InstallerRun_S
{
    DownloadOutcome_E outcome = kDownloadFailed;
    std::wstring path;
    bool started = false;
};

// The Update menu's download: one try, the shared progress follows it; a proven file goes to the
// launcher. Nothing is shown here: the caller reports a failure (string 876).
InstallerRun_S downloadInstaller(const std::wstring& storage, const std::wstring& checksum,
                                 const std::wstring& version, sharedProgress_V* progress,
                                 installerLauncher_V& launcher, const std::atomic<bool>* cancel);
