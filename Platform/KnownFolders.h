#pragma once
// Where the program's folders are on Linux, from the XDG variables with their standard
// fallbacks. Paths are UTF-8 and use '/'.

#include <string>

namespace plat
{
std::string homeFolder();
// The user's documents: XDG_DOCUMENTS_DIR from user-dirs.dirs, else ~/Documents.
std::string documentsFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configFolder();
// Local application data: $XDG_DATA_HOME, else ~/.local/share.
std::string localAppDataFolder();
// $TMPDIR, else /tmp.
std::string tempFolder();
// $XDG_RUNTIME_DIR, else the temp folder.
std::string runtimeFolder();

// Creates the folder and its parents; true when it exists afterwards.
bool ensureFolder(const std::string& path);
}
