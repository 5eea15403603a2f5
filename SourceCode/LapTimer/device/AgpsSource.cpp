#include "AgpsSource.h"

#include "Platform/Utf.h"
#include "Registry.h"
#include "RegistrySetting.h"

#include "Download.h"

#include <filesystem>

namespace
{
const wchar_t* const kOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";
constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

std::string readOption(const wchar_t* name, const char* fallback)
{
    CRegistry reg(0);
    reg.open(kOptionsKey, HKEY_CURRENT_USER, kAccess);
    CRegEntry& entry = reg[name];
    if (!entry.exists())
        return fallback;
    const wchar_t* text = entry.getString();
    return text ? plat::wideToUtf8(text) : std::string();
}

void writeOption(const wchar_t* name, const std::string& value)
{
    CRegistry reg(CRegistry::kCreateKey);
    reg.open(kOptionsKey, HKEY_CURRENT_USER, kAccess);
    reg[name].setString(plat::utf8ToWide(value).c_str());
}
} // namespace

AgpsSource_S agpsSourceOptions()
{
    AgpsSource_S s;
    s.ftpUrl = readOption(L"AgpsFtpUrl", "");
    s.ftpUser = readOption(L"AgpsFtpUser", "wmb7364");
    s.ftpPassword = plat::wideToUtf8(CRegistrySetting::g_GetAgpsFtpPassword().str());
    s.httpUrl = readOption(L"AgpsHttpUrl", "");
    s.caFile = readOption(L"AgpsCaFile", "");
    return s;
}

void setAgpsSourceOptions(const AgpsSource_S& s)
{
    writeOption(L"AgpsFtpUrl", s.ftpUrl);
    writeOption(L"AgpsFtpUser", s.ftpUser);
    CRegistrySetting::g_SetAgpsFtpPassword(CString(plat::utf8ToWide(s.ftpPassword).c_str()));
    writeOption(L"AgpsHttpUrl", s.httpUrl);
    writeOption(L"AgpsCaFile", s.caFile);
}

bool agpsSourceFor(int vendorType, const AgpsSource_S& source, std::string& url, std::string& user,
                   std::string& password)
{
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
