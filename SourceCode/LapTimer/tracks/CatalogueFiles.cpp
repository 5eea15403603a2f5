/*
 * Joins the data folder, a kind and a track's sName and mapId into one path, the kind serving as
 * both folder and extension, and scales picture sizes.
 */
#include "CatalogueFiles.h"

#include "SessPackageFormat.h"

namespace
{
CString catalogueFile(const CString& dataFolder, const wchar_t* kind, const CString& sName, int mapId)
{
    if (!isPlainFileName(sName))
        return CString();
    CString path;
    path.Format(L"%s/maps/%s/%s_%d.%s", dataFolder.GetString(), kind, sName.GetString(), mapId, kind);
    return path;
}
}

CString catalogueBcnxPath(const CString& dataFolder, const CString& sName, int mapId)
{
    return catalogueFile(dataFolder, L"bcnx", sName, mapId);
}

CString cataloguePngPath(const CString& dataFolder, const CString& sName, int mapId)
{
    return catalogueFile(dataFolder, L"png", sName, mapId);
}

PictureSize_S scaledPictureSize(int width, int height, int side)
{
    const int larger = width > height ? width : height;
    if (width <= 0 || height <= 0)
        return {};
    // Dividing as double keeps the fraction: 400 x 200 with side 300 gives 300 x 150, where an int
    // division would make the height 0.
    return {static_cast<int>(static_cast<double>(width) / larger * side),
            static_cast<int>(static_cast<double>(height) / larger * side)};
}
