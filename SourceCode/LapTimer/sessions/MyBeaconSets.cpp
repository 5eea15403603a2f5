/*
 * Finds, renames and deletes beacon sets by reading the folder's descriptors afresh on each call;
 * only the data folder's path is kept in between. Rename by name and remove both go through find,
 * so for one name they act on the same first match.
 */
#include "MyBeaconSets.h"

#include "BeaconLines.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
fs::path toPath(const CString& path)
{
    return fs::path(std::wstring(path.GetString()));
}

CString gateFileOf(const CString& txtPath)
{
    // Swaps the last four characters, so "a.txt" gives "a.bcn"; the path must end in ".txt".
    return txtPath.Left(txtPath.GetLength() - 4) + L".bcn";
}
}

CMyBeaconSets::CMyBeaconSets(const CString& dataFolder) : m_strDataFolder(dataFolder)
{
}

CString CMyBeaconSets::folder() const
{
    return m_strDataFolder + L"/TrackMap/MyBeacon";
}

bool CMyBeaconSets::find(const CString& name, MyBeaconSet_S* out) const
{
    for (const CString& txt : listFolderFiles(folder(), L".txt"))
    {
        std::vector<CString> lines;
        if (!readTextLines(txt, &lines) || lines.size() < 2 || lines[0] != L"name" || lines[1] != name)
            continue;
        out->txtPath = txt;
        out->name = lines[1];
        // A descriptor without the track-map lines still matches; renaming it then writes
        // "trackMapName" followed by an empty line.
        out->trackMapName = lines.size() >= 4 && lines[2] == L"trackMapName" ? lines[3] : CString();
        return true;
    }
    return false;
}

bool CMyBeaconSets::rename(const CString& oldName, const CString& newName) const
{
    MyBeaconSet_S set;
    return find(oldName, &set) && rename(set, newName);
}

bool CMyBeaconSets::rename(const MyBeaconSet_S& set, const CString& newName) const
{
    // Replaced whole: a failed write keeps the old descriptor.
    return writeGateFile(set.txtPath, {L"name", newName, L"trackMapName", set.trackMapName}, L"\r\n");
}

bool CMyBeaconSets::remove(const CString& name) const
{
    MyBeaconSet_S set;
    if (!find(name, &set))
        return false;
    std::error_code ec;
    fs::remove(toPath(set.txtPath), ec);
    if (ec)
        return false;
    // The result is already settled here: a gate file that is missing or cannot be deleted still
    // gives true.
    fs::remove(toPath(gateFileOf(set.txtPath)), ec);
    return true;
}
