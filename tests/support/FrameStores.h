#pragma once
// Points every store the main frame opens at fresh folders: the workspace (the workspace option
// names it; its sessions folder is made) and a data folder for the track stores and
// local_env.db.

#include <string>

namespace testenv
{
void rerootFrameStores(const std::string& workspace, const std::string& dataFolder);
}
