/*
 * Keeps the download settings for assisted-GPS files as UTF-8 strings, converting to and from the
 * wide strings of the registry settings. A caller loads the options, lets agpsSourceFor pick the
 * address and login for a vendor type, and hands these with caFile to fetchAgpsFile.
 */
#include "AgpsSource.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"

#include "Download.h"

#include <filesystem>

namespace
{
std::string utf8(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text).c_str());
}
} // namespace

AgpsSource_S agpsSourceOptions()
{
    AgpsSource_S s;
    s.ftpUrl = utf8(CRegistrySetting::g_GetAgpsFtpUrl());
    s.ftpUser = utf8(CRegistrySetting::g_GetAgpsFtpUser());
    s.ftpPassword = utf8(CRegistrySetting::g_GetAgpsFtpPassword());
    s.httpUrl = utf8(CRegistrySetting::g_GetAgpsHttpUrl());
    s.caFile = utf8(CRegistrySetting::g_GetAgpsCaFile());
    return s;
}

void setAgpsSourceOptions(const AgpsSource_S& s)
{
    CRegistrySetting::g_SetAgpsFtpUrl(wide(s.ftpUrl));
    CRegistrySetting::g_SetAgpsFtpUser(wide(s.ftpUser));
    CRegistrySetting::g_SetAgpsFtpPassword(wide(s.ftpPassword));
    CRegistrySetting::g_SetAgpsHttpUrl(wide(s.httpUrl));
    CRegistrySetting::g_SetAgpsCaFile(wide(s.caFile));
}

bool agpsSourceFor(int vendorType, const AgpsSource_S& source, std::string& url, std::string& user,
                   std::string& password)
{
    // Cleared first so that a login left in the caller's strings from an earlier vendor cannot go
    // with this one; type 5 returns with both empty.
    user.clear();
    password.clear();
    if (vendorType == 3)
    {
        url = source.ftpUrl;
        user = source.ftpUser;
        password = source.ftpPassword;
    }
    else if (vendorType == 5)
        url = source.httpUrl;
    else
        url.clear();
    return !url.empty();
}

bool fetchAgpsFile(const std::string& url, const std::string& user, const std::string& password,
                   const std::string& caFile, const std::string& localPath)
{
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at localPath counts as
    // existing. A status query that fails yields another type than not_found and is refused as
    // well.
    if (std::filesystem::symlink_status(localPath, ec).type() != std::filesystem::file_type::not_found)
        return false;
    DownloadOptions_S options;
    options.user = user;
    options.password = password;
    options.allowFtp = true;
    // The vendors' public files; no login of the web service goes with them.
    options.allowPlainHttp = true;
    options.caFile = caFile;
    options.limits.connectSeconds = 20;
    options.timeoutSeconds = 120;
    return downloadToFile(plat::utf8ToWide(url), plat::utf8ToWide(localPath), {}, nullptr, options);
}
