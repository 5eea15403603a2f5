#pragma once
// An installation for the package import targets, as the package tests set one up: a data
// folder with its local tracks and rally folder, and a workspace. Both start over every so many
// inputs, so the stores do not grow without bound over a long run.
#include "FuzzSupport.h"

#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessListDb.h"
#include "SessPackageImport.h"
#include "SessionChooser.h"
#include "TrackMapDb.h"
#include "hxlLib.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <filesystem>

namespace fuzz
{
class PackageEnv
{
public:
    static constexpr int kInputsPerInstallation = 16;

    void next()
    {
        if (m_nInputs++ % kInputsPerInstallation != 0)
            return;
        namespace fs = std::filesystem;
        home();
        std::error_code ec;
        const std::string data = plat::wideToUtf8(getHxlLib().getDataFolder().str());
        for (const char* sub : {"/maps", "/RallyBeacon"})
            fs::remove_all(data + sub, ec);
        fs::create_directories(data + "/maps/bcns", ec);
        fs::create_directories(data + "/RallyBeacon", ec);
        CLocalTrackDb::getInstance().rootAt(CString(wide(data)));
        CTrackMapDb::getInstance().rootAt(CString(wide(data)));
        if (!m_workspace.empty())
            fs::remove_all(m_workspace, ec);
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(wide(m_workspace)));
        CSessListDb::getInstance()->initPath();
        CRoadbookDb::getInstance()->reRoot(CString(wide(m_workspace)));
    }

    // The stores next() rooted, as the program hands them to the import.
    PackageStores_S stores() const
    {
        return {*CSessListDb::getInstance(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance()};
    }

private:
    int m_nInputs = 0;
    std::string m_workspace;
};

// The chooser as the user who ticks every session the folder has a summary for.
class TickAllChooser : public sessionChooser_V
{
public:
    static constexpr int kMaxSessions = 32;

    bool choosePackageSessions(const CString& folder, const CString&, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override
    {
        const std::string base = plat::wideToUtf8(folder.str());
        for (int n = 0; n < kMaxSessions; ++n)
        {
            std::error_code ec;
            if (!std::filesystem::exists(base + "summary_" + std::to_string(n) + ".txt", ec))
                continue;
            indexes.push_back(CString(wide(std::to_string(n))));
            racers.push_back(L"Racer");
            notes.push_back(L"Note\r\nline two");
        }
        return true;
    }
    int getRaceType() override { return raceType; }

    int raceType = 0;
};
}
