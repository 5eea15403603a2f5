/*
 * Keeps a track list as a map from name to version number and works out which tracks of one list
 * are newer than in another. read() empties the map and passes each line of the file to addLine().
 * changedTracks() walks the package's map, looks each name up in the device's through version()
 * and keeps those that isNewer() accepts.
 */
#include "UpdateListCsv.h"

#include "StdioFileEx.h"

#include "Platform/Utf.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

CUpdateListCsv::ReadResult CUpdateListCsv::read(const CString& path)
{
    m_mapVersions.clear();
    std::error_code ec;
    const std::filesystem::path where(plat::wideToUtf8(path.str()));
    if (!std::filesystem::exists(where, ec))
        return ReadResult::Missing;
    // A folder of that name opens as a stream but reads nothing; it is no list.
    if (!std::filesystem::is_regular_file(where, ec))
        return ReadResult::Unreadable;
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText | CFile::shareDenyNone))
        return ReadResult::Unreadable;
    CString line;
    while (file.ReadString(line))
        addLine(line.str());
    file.Close();
    return ReadResult::Read;
}

void CUpdateListCsv::addLine(const std::wstring& line)
{
    const size_t comma = line.find(L',');
    std::wstring name;
    const wchar_t* number = line.c_str();
    if (comma != std::wstring::npos)
    {
        name = line.substr(0, comma);
        number += comma + 1;
    }
    m_mapVersions[name] = static_cast<int64_t>(std::wcstoll(number, nullptr, 10));
}

int64_t CUpdateListCsv::version(const std::wstring& name) const
{
    const auto found = m_mapVersions.find(name);
    return found == m_mapVersions.end() ? 0 : found->second;
}

bool CUpdateListCsv::isNewer(int64_t packageVersion, int64_t deviceVersion)
{
    // Package 5 replaces a device's 4 but not its 5, and anything replaces 0, even another 0.
    // Through the unsigned comparison a negative number counts as very large: -1 becomes the
    // greatest value and beats any positive one.
    return deviceVersion == 0 || static_cast<uint64_t>(packageVersion) > static_cast<uint64_t>(deviceVersion);
}

std::vector<std::wstring> CUpdateListCsv::changedTracks(const CUpdateListCsv& package, const CUpdateListCsv& device)
{
    std::vector<std::wstring> changed;
    for (const auto& [name, packageVersion] : package.m_mapVersions)
    {
        if (isNewer(packageVersion, device.version(name)))
            changed.push_back(name);
    }
    return changed;
}
