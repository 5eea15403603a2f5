#include "AboutBoxText.h"

#include "AppStartup.h"
#include "DebugLog.h"
#include "GuiServices.h"
#include "LangString.h"
#include "Registry.h"
#include "RegistrySetting.h"

#include "Platform/Utf.h"

#include <ctime>

const wchar_t* const kBundleKey = L"Software\\Kelvra Applications\\Lapmira\\Bundle";

AboutBoxText_S makeAboutBoxText(const char* buildDate, int64_t trackMapUpdate)
{
    AboutBoxText_S text;
    loadLangString(157, text.caption);
    loadLangString(90, text.okButton);
    text.version = kAppTitle;
    loadLangString(158, text.buildDate);
    text.buildDate += CString(buildDate ? buildDate : "");

    const time_t seconds = static_cast<time_t>(trackMapUpdate);
    std::tm utc{};
    char date[32] = "";
    CString shown;
    // No catalogue (no update date) is said as such, not as the first day of 1970.
    if (trackMapUpdate <= 0)
        loadLangString(2105, shown);
    else if (gmtime_r(&seconds, &utc) && std::strftime(date, sizeof date, "%Y/%m/%d %H:%M", &utc) > 0)
        shown = CString(date);
    text.trackMap = CString(L"Trackmap: ") + shown;

    CRegistry key(0);
    if (key.open(kBundleKey, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        text.logoFile = key[L"LogoFileName"].getString();
        text.companyName = key[L"CompanyName"].getString();
        text.companyUrl = key[L"CompanyURL"].getString();
    }
    return text;
}

namespace
{
// "No users manual is installed ..."
const int kStrNoManual = 2222;
} // namespace

CString getUsersManualPath()
{
    CRegistry key(0);
    if (!key.open(kBundleKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        writeDebugLog(L"_getUsersManualByLang : Open Registry Failed\r\n");
        return CString();
    }
    const WORD language = CRegistrySetting::g_GetDisplayLanguage();
    const wchar_t* value = language == 1028   ? L"SP_UsersManual_TC"
                           : language == 1041 ? L"SP_UsersManual_Japanese"
                                              : L"SP_UsersManual_EN";
    return CString(key[value].getString());
}

bool openUsersManual()
{
    const CString path = getUsersManualPath();
    CString line;
    line.Format(L"UsersManual Path at %s\r\n", path.GetString());
    writeDebugLog(line);
    if (path.IsEmpty())
    {
        // Only the program's own installer writes the key: say so rather than do nothing.
        CString text;
        loadLangString(kStrNoManual, text);
        guiServices().messageBox(text, kGuiMessageInformation);
        return false;
    }
    // A branding key may name the manual on the web as well as on the disk.
    return isWebAddress(path) ? guiServices().openWebAddress(path) : guiServices().openFile(path);
}
