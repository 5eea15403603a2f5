#include "RoadbookNameFile.h"

#include "SessPackageFormat.h"
#include "hxlNotifyRegistry.h"

#include "Platform/CodePage.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <filesystem>

namespace
{
bool writeBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}
} // namespace

CString roadbookNamePath(const CString& sName)
{
    if (!isPlainFileName(sName))
        return CString();
    return getRallyFolder() + L"/" + sName + L".txt";
}

bool saveRoadbookName(const CString& sName, const CString& name)
{
    const CString path = roadbookNamePath(sName);
    if (path.IsEmpty())
        return false;
    std::string bytes;
    codepage::fromWide(std::wstring(L"roadbook_name\r\n") + name.str(), codepage::ansi, '?', bytes);
    const std::string target = plat::wideToUtf8(path.str());
    // Not ending in ".txt", so nothing takes the half-written copy for a name file.
    const std::string temp = target + ".new";
    std::error_code ec;
    if (!writeBytes(temp, bytes))
    {
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec)
    {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool applyRoadbookName(const SessList_S& session, const CString& name)
{
    if (!saveRoadbookName(session.sName, name))
        return false;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_LIST_CHANGED, nullptr);
    return true;
}
