#include "hxlLib.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

hxlLib_C& getHxlLib()
{
    static hxlLib_C s_lib;
    return s_lib;
}

CString hxlLib_C::getDataFolder() const
{
    const std::string folder = plat::documentsFolder() + "/Lapmira";
    std::error_code ec;
    // The documents folder always exists on the desktop the program was made for; here it may
    // not, so its parents are made too. A failure shows later at the callers' file operations.
    if (!std::filesystem::is_directory(folder, ec))
        plat::ensureFolder(folder);
    return CString(plat::utf8ToWide(folder));
}
