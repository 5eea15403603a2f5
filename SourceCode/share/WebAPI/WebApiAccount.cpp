// The account requests of CWebApiClient: sign-up, logins, log-out, the token's test and renewal,
// the account details and picture, the verification e-mail and the country list.

#include "WebApiClient.h"

#include "DebugLog.h"
#include "Download.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include <cwctype>

namespace
{
// wcstol stops at the first character that is not a digit, so "42x" gives 42 and an empty or
// non-numeric text gives 0. login relies on that 0 to refuse an answer without a user id.
int decimal(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The pair becomes one text, account first, which send encrypts into the "User" field.
std::wstring credentialsOf(const CString& account, const CString& password)
{
    return account.str() + L":" + password.str();
}

// The extension of the address's last path segment (query and fragment left out), lower case,
// when it is one of the picture types; empty otherwise.
std::wstring pictureExtension(const std::wstring& address)
{
    std::wstring path = address.substr(0, address.find_first_of(L"?#"));
    const size_t scheme = path.find(L"://");
    if (scheme == std::wstring::npos)
        return {};
    const size_t slash = path.find(L'/', scheme + 3);
    if (slash == std::wstring::npos)
        return {};
    // With just the last segment left, a dot in a folder name does not count: "/v1.2/me" has no
    // extension.
    path = path.substr(path.rfind(L'/') + 1);
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    std::wstring ext = path.substr(dot + 1);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    return ext == L"png" || ext == L"jpg" || ext == L"jpeg" ? ext : std::wstring();
}
} // namespace

bool CWebApiClient::privilegeIsAdmin(const std::wstring& privilege)
{
    // The privilege is JSON text held inside a string of the answer, so it needs a parse of its
    // own. Unlike readApiAnswer, this one fails on a syntax error.
    zqJsonReader_C reader;
    std::unique_ptr<zqJsonValue_C> root(reader.parseText(privilege.c_str(), privilege.size()));
    if (reader.errorCount() != 0 || root->getType() != jsonObject)
        return false;
    const zqJsonObject* object = root->getObject();
    const auto it = object->find(L"admin");
    // The type test comes first, so the string "true" or the number 1 grants nothing; the value
    // then tells true from the other literals.
    return it != object->end() && it->second->getType() == jsonLiteral && it->second->getInt64(0) == 1;
}

std::unique_ptr<zqJsonValue_C> CWebApiClient::getCountryList()
{
    std::wstring text;
    if (!post(L"Country", reqClientToken, nullptr, {}, text))
        return nullptr;
    ApiAnswer_S answer;
    if (!readApiAnswer(text, false, answer))
        return nullptr;
    const zqJsonValue_C* data = answer.member("data");
    if (!data || data->getType() != jsonObject)
        return nullptr;
    // The parsed tree belongs to `answer` and is freed on return, so the caller gets a copy that
    // it owns.
    auto copy = std::make_unique<zqJsonValue_C>();
    copy->assign(*data);
    return copy;
}

// A sign-up does not log in: the login state is 0 afterwards whatever the service answered, and
// the returned code is the caller's to judge.
int CWebApiClient::registerAccount(const CString& account, const CString& password, const CString& name,
                                   int gender, const CString& locate, const CString& language)
{
    loginState = 0;
    if (!userLoginEnabled())
        return kNoAnswer;
    // Built as JSON with every text escaped: a quote in a name must not change the record.
    const std::wstring info = L"{\"uid\":\"0\",\"Name\":" + jsonQuote(name.str()) + L",\"gender\":\"" +
                              std::to_wstring(gender) + L"\",\"locate\":" + jsonQuote(locate.str()) +
                              L",\"language\":" + jsonQuote(language.str()) + L"}";
    // The account and password are left out of the Info record; they travel in the encrypted
    // "User" field.
    const std::wstring credentials = credentialsOf(account, password);
    std::wstring text;
    if (!post(L"register", reqClientToken, nullptr, {{L"Info", info}}, text, &credentials))
        return kNoAnswer;
    ApiAnswer_S answer;
    if (!readApiAnswer(text, false, answer))
        return kNoAnswer;
    return static_cast<int>(answer.code);
}

bool CWebApiClient::sendEmailVerify()
{
    // With no stored token, post refuses the request, so nothing is sent when nobody has logged
    // in.
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    std::wstring text;
    if (!post(L"SendEmailVerify", reqUser, &user, {}, text))
        return false;
    ApiAnswer_S answer;
    // Success is code 209 here, so an answer with code 0 gives false.
    return readApiAnswer(text, false, answer) && answer.code == 209;
}

// Leaves the user store alone and the login state at 0: the id and token go to the caller, who can
// pass them to requestSessionById.
bool CWebApiClient::adminLogin(const CString& account, const CString& password, CString& userId,
                               CString& accessToken)
{
    loginState = 0;
    if (!userLoginEnabled())
        return false;
    const std::wstring credentials = credentialsOf(account, password);
    std::wstring text;
    ApiAnswer_S answer;
    if (!post(L"admlogin", reqClientToken, nullptr, {}, text, &credentials) ||
        !readApiAnswer(text, false, answer) || answer.code != 0)
        return false;
    // Both outputs are filled before the privilege is tested, so they can hold values although the
    // result is false. Callers must go by the result.
    accessToken = CString(answer.text("access_token").c_str());
    userId = CString(answer.text("user_id").c_str());
    return privilegeIsAdmin(answer.text("privilege"));
}

bool CWebApiClient::login(const CString& account, const CString& password)
{
    loginState = 0;
    if (!userLoginEnabled())
        return false;
    const std::wstring credentials = credentialsOf(account, password);
    std::wstring text;
    ApiAnswer_S answer;
    // Codes 0 and 216 both go on to the token test. Which login state follows is decided by
    // "VerifyAcc" below, not by the code.
    if (!post(L"login", reqClientToken, nullptr, {}, text, &credentials) ||
        !readApiAnswer(text, false, answer) || (answer.code != 0 && answer.code != 216))
        return false;
    // An answer without its token or user is no login: storing it would log in nobody.
    const std::wstring token = answer.text("access_token");
    const int uid = decimal(answer.text("user_id"));
    if (token.empty() || uid <= 0)
        return false;
    // The stored record is read first and just its token and uid are replaced, so the name, e-mail
    // and other details stay until getUserInfo renews them.
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    user.token = CString(token.c_str());
    user.uid = uid;
    m_pUsers->saveUser(user);
    // A "VerifyAcc" that is a string, even an empty one, gives state 1; a missing one or another
    // JSON type gives 2. The state is set after saveUser, so a thread that sees the login also
    // finds its token stored.
    const zqJsonValue_C* verified = answer.member("VerifyAcc");
    loginState = verified && verified->getString() ? 1 : 2;
    return true;
}

void CWebApiClient::logout()
{
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    // The service is told when it can be; the token leaves this PC whatever it answered, so an
    // unreachable service cannot keep a user logged in here.
    std::wstring text;
    post(L"logout", reqUser, &user, {}, text);
    loginState = 0;
    // Cleared after the request, which still needed both values. The other details stay in the
    // record, and with the token empty send refuses further requests of this user.
    user.uid = 0;
    user.token.Empty();
    m_pUsers->saveUser(user);
}

// Asks about the stored token without touching loginState, whereas renewToken and getUserInfo set
// it through loggedInRequest.
bool CWebApiClient::checkToken()
{
    if (!userLoginEnabled())
        return false;
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    std::wstring text;
    ApiAnswer_S answer;
    return post(L"checkToken", reqUser, &user, {}, text) && readApiAnswer(text, true, answer) &&
           answer.code == 0;
}

// `user` receives the stored record before the request, so a caller can change single fields of it
// after a success and save the whole.
bool CWebApiClient::loggedInRequest(const wchar_t* script, bool rejectHtml, UserInfo_S& user,
                                    ApiAnswer_S& answer)
{
    m_pUsers->getLastUser(&user);
    std::wstring text;
    // The order matters: with the switch off nothing is sent, and the code is looked at after a
    // successful read.
    const bool ok = userLoginEnabled() && post(script, reqUser, &user, {}, text) &&
                    readApiAnswer(text, rejectHtml, answer) && answer.code == 0;
    loginState = ok ? 1 : 0;
    return ok;
}

bool CWebApiClient::renewToken()
{
    UserInfo_S user;
    ApiAnswer_S answer;
    if (!loggedInRequest(L"RenewToken", true, user, answer))
        return false;
    const std::wstring token = answer.text("access_token");
    if (token.empty())
    {
        // The stored token stays: an empty one would erase it without a new one to use.
        loginState = 0;
        return false;
    }
    // `user` is the full record from loggedInRequest, so saving it changes nothing but the token.
    // Later requests read the new one from the store.
    user.token = CString(token.c_str());
    m_pUsers->saveUser(user);
    return true;
}

bool CWebApiClient::getUserInfo()
{
    UserInfo_S user;
    ApiAnswer_S answer;
    if (!loggedInRequest(L"Info", false, user, answer))
        return false;
    // Without the record the stored details would be blanked.
    const zqJsonValue_C* data = answer.member("data");
    // The test of `data` is needed: member takes a null parent for the root and would accept a "1"
    // from the answer's top level.
    const zqJsonValue_C* details = data ? answer.member("1", data) : nullptr;
    if (!details || details->getType() != jsonObject)
        return false;
    // text returns JSON strings only, so the gender must come as "1"; a bare number 1 would read
    // as 0.
    user.gender = decimal(answer.text("gender", details));
    user.email = CString(answer.text("Account", details).c_str());
    user.name = CString(answer.text("Name", details).c_str());
    user.country = CString(answer.text("locate", details).c_str());
    user.language = CString(answer.text("language", details).c_str());
    m_pUsers->saveUser(user);
    // The picture comes after the save, so a failed download costs none of the details and does
    // not change the result.
    const std::wstring icon = answer.text("icon", details);
    if (!icon.empty())
        downloadUserPicture(user.uid, icon);
    return true;
}

void CWebApiClient::downloadUserPicture(int uid, const std::wstring& address)
{
    if (address.empty())
        return;
    const std::string folder = plat::localAppDataFolder() + "/Lapmira";
    const std::wstring ext = pictureExtension(address);
    bool ok = false;
    // The extension is tested first, so an address of another type creates no folder and downloads
    // nothing; it is still logged as a failure.
    if (!ext.empty() && plat::ensureFolder(folder))
    {
        // The user id names the file: uid 42 with a jpg address gives "42.jpg" in the folder.
        const std::wstring path = plat::utf8ToWide(folder) + L"/" + std::to_wstring(uid) + L"." + ext;
        ok = downloadToFile(address, path, {}, nullptr);
    }
    writeDebugLog(ok ? L"Download user picture ... [success]\n" : L"Download user picture ... [fail]\n");
}
