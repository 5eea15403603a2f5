#include "support/FrameStores.h"

#include "ConditionDb.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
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
    CTrackMapDb::getInstance().rootAt(data);
    CLocalTrackDb::getInstance().rootAt(data);
    CConditionDb::getInstance()->reRoot(data);
}
} // namespace testenv
