#include "support/FrameStores.h"

#include "ConditionDb.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessListDb.h"
#include "TrackMapDb.h"

#include "Platform/Utf.h"

#include <filesystem>

namespace testenv
{
void rerootFrameStores(const std::string& workspace, const std::string& dataFolder)
{
    std::filesystem::create_directories(workspace + "/sessions");
    std::filesystem::create_directories(dataFolder);
    const CString data(plat::utf8ToWide(dataFolder));
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(workspace)));
    CSessListDb::getInstance()->initPath();
    // A fresh process starts with no current session.
    CSessListDb::getInstance()->setCurSession(0);
    // The roadbooks share the session list's file but keep their own path.
    CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(workspace)));
    CTrackMapDb::getInstance().rootAt(data);
    CLocalTrackDb::getInstance().rootAt(data);
    CConditionDb::getInstance()->reRoot(data);
}
} // namespace testenv
