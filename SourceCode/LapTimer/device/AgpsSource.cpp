#include "AgpsSource.h"

#include "Platform/Utf.h"
#include "Registry.h"

#include <cstdio>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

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

size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}
} // namespace

AgpsSource_S agpsSourceOptions()
{
    AgpsSource_S s;
    s.ftpUrl = readOption(L"AgpsFtpUrl", "");
    s.ftpUser = readOption(L"AgpsFtpUser", "wmb7364");
    s.ftpPassword = readOption(L"AgpsFtpPassword", "glimur");
    s.httpUrl = readOption(L"AgpsHttpUrl", "");
    s.caFile = readOption(L"AgpsCaFile", "");
    return s;
}

void setAgpsSourceOptions(const AgpsSource_S& s)
{
    writeOption(L"AgpsFtpUrl", s.ftpUrl);
    writeOption(L"AgpsFtpUser", s.ftpUser);
    writeOption(L"AgpsFtpPassword", s.ftpPassword);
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
    const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FILE* out = ::fdopen(fd, "wb");
    if (!out)
    {
        ::close(fd);
        ::unlink(localPath.c_str());
        return false;
    }
    CURL* curl = curl_easy_init();
    bool ok = false;
    if (curl)
    {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps,http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        // The receivers' file server speaks active-mode FTP.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        if (!user.empty())
        {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
        ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
    }
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(localPath.c_str());
    return ok;
}
