/*
 * Builds, sends and reads the web service's requests for the client's other methods. A framed
 * request enters through post or postWithFiles and ends in send, which takes the address, client
 * id and secret from the registry settings, adds the token and hands the form to CHttpClient. The
 * answer text then goes through readApiAnswer into an ApiAnswer_S, whose lookups the callers use.
 * The login state and the two feature switches are atomics of the shared instance, so threads can
 * read them without a lock; startRun must come before loadFeatureSwitches, since it sets both
 * switches back on.
 */
#include "WebApiClient.h"

#include "GetMethod.h"
#include "HttpClient.h"
#include "PostMethod.h"
#include "RegistrySetting.h"
#include "WebCrypto.h"

#include "Platform/Utf.h"
#include "zqJsonReader.h"

#include <ctime>

namespace
{
std::wstring trimmedAddress(const CString& option)
{
    std::wstring address = option.str();
    while (!address.empty() && address.back() == L'/')
        address.pop_back();
    return address;
}
} // namespace

// The result points into the tree that `root` owns and is valid as long as that tree lives. A null
// `parent` selects the root, so a caller whose parent may be missing must test it first.
const zqJsonValue_C* ApiAnswer_S::member(const char* key, const zqJsonValue_C* parent) const
{
    if (!parent)
        parent = root.get();
    const zqJsonObject* object = parent ? parent->getObject() : nullptr;
    if (!object)
        return nullptr;
    const auto it = object->find(plat::utf8ToWide(key));
    return it == object->end() ? nullptr : it->second;
}

std::wstring ApiAnswer_S::text(const char* key, const zqJsonValue_C* parent) const
{
    const zqJsonValue_C* value = member(key, parent);
    // getString is null for a value that is no string, so the number 5 gives empty while "5" gives
    // its text.
    const wchar_t* s = value ? value->getString() : nullptr;
    return s ? std::wstring(s) : std::wstring();
}

std::wstring ApiAnswer_S::recordText(const char* record, const char* key) const
{
    // Without the test below, a missing record would be passed on as a null parent and `key` would
    // be looked up in the root.
    const zqJsonValue_C* object = member(record);
    return object ? text(key, object) : std::wstring();
}

bool postFields(const std::wstring& url, const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                int timeoutSeconds, std::wstring* answer)
{
    if (!isHttpsAddress(url))
        return false;
    CPostMethod method(url, timeoutSeconds);
    for (const auto& [name, value] : fields)
        method.addParameter(name, value);
    // A result of 0 means the exchange completed, not that the service was content: the HTTP
    // status is not looked at, so an error page's text also comes back as an answer.
    if (CHttpClient().executeMethod(method) != 0)
        return false;
    if (answer)
        *answer = method.getResponseText();
    return true;
}

bool readApiAnswer(const std::wstring& text, bool rejectHtml, ApiAnswer_S& answer)
{
    if (rejectHtml && (text.empty() || text.find(L"<html>") != std::wstring::npos))
        return false;
    // The answer was decoded from UTF-8 by the HTTP layer, so names outside ASCII arrive whole.
    zqJsonReader_C reader;
    // The root takes ownership of the parsed tree. The error count is not asked here; the text
    // passes if its root is an object.
    answer.root.reset(reader.parseText(text.c_str(), text.size()));
    if (!answer.root || answer.root->getType() != jsonObject)
        return false;
    const zqJsonValue_C* code = answer.member("code");
    answer.code = code ? code->getInt64(0) : 0;
    return true;
}

CWebApiClient& CWebApiClient::getInstance()
{
    // Constructed on the first call; the language makes that happen once even when several threads
    // arrive together.
    static CWebApiClient client(CUserInfoDb::getInstance());
    return client;
}

CWebApiClient::CWebApiClient(CUserInfoDb* users) : m_pUsers(users) {}

std::wstring CWebApiClient::serviceAddress()
{
    return trimmedAddress(CRegistrySetting::g_GetWebServiceUrl());
}

std::wstring CWebApiClient::storageAddress()
{
    return trimmedAddress(CRegistrySetting::g_GetWebStorageUrl());
}

void CWebApiClient::startRun()
{
    loginState = 0;
    m_bTrackPng = true;
    m_bUserLogin = true;
}

void CWebApiClient::loadFeatureSwitches()
{
    const std::wstring storage = storageAddress();
    if (storage.empty())
        return;
    // The changing query keeps caches between here and the storage from answering.
    CGetMethod method(storage + L"/public/Lapmira/func.conf?rand=" + std::to_wstring(std::time(nullptr)), 5);
    // An error page completes the exchange too, so the status is tested before its text could be
    // parsed as switches.
    if (CHttpClient().executeMethod(method) != 0 || method.responseCode() != 200)
        return;
    // Parsed into a local first, so other threads see finished values and not a parse in progress.
    FeatureSwitches_S switches;
    parseFeatureSwitches(method.getResponseText(), switches);
    m_bTrackPng = switches.trackPng;
    m_bUserLogin = switches.userLogin;
}

bool CWebApiClient::checkNetwork()
{
    const std::wstring service = serviceAddress();
    return !service.empty() &&
           postFields(service + L"/API/queryProdUpdate.php", {{L"prod", L"LMPC"}}, 5, nullptr);
}

bool CWebApiClient::post(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user, const Fields& own,
                         std::wstring& answer, const std::wstring* credentials)
{
    // The null status pointer lets send take the short way through postFields.
    return send(script, kind, user, own, {}, answer, nullptr, credentials);
}

bool CWebApiClient::postWithFiles(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user,
                                  const Fields& own, const Fields& files, std::wstring& answer, long* httpStatus)
{
    return send(script, kind, user, own, files, answer, httpStatus, nullptr);
}

bool CWebApiClient::send(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user, const Fields& own,
                         const Fields& files, std::wstring& answer, long* httpStatus,
                         const std::wstring* credentials)
{
    // Both outputs are reset before the first refusal, so a caller never reads values left from an
    // earlier request.
    answer.clear();
    if (httpStatus)
        *httpStatus = 0;
    const std::wstring service = serviceAddress();
    // The token and the account's forms never travel unencrypted.
    if (!isHttpsAddress(service))
        return false;
    const bool userRequest = kind == reqUser || kind == reqPersonalTrackList;
    if (userRequest && (!user || user->token.IsEmpty()))
        return false;

    // The state is also the initialisation vector of the encrypted fields and travels as "State",
    // so the encryption and the field must use the same value within a request.
    const std::wstring state =
        kind == reqUser ? CRegistrySetting::g_GetWebFixedState().str() : makeRequestState();
    const std::string key = plat::wideToUtf8(CRegistrySetting::g_GetWebClientSecret().str());
    const std::string iv = plat::wideToUtf8(state);
    const std::wstring clientId = std::to_wstring(CRegistrySetting::g_GetWebClientId());

    Fields fields{{L"Client_id", clientId}};
    if (userRequest)
        fields.emplace_back(L"Access_Token", user->token.str());
    else
    {
        // The client token is "<client id>:<secret>", encrypted with that same secret as key. An
        // empty result means the encryption failed, and nothing is sent.
        const std::wstring token = encryptToBase64(clientId + L":" + plat::utf8ToWide(key), key, iv);
        if (token.empty())
            return false;
        // reqTrackList sends the same client token, just under the name a user's token has
        // elsewhere.
        fields.emplace_back(kind == reqClientToken ? L"Client_token" : L"Access_Token", token);
    }
    fields.emplace_back(L"State", state);
    if (userRequest)
        fields.emplace_back(L"UserID", std::to_wstring(user->uid));
    if (credentials)
    {
        const std::wstring encrypted = encryptToBase64(*credentials, key, iv);
        // Stops here, as the request would otherwise go out with an empty "User" field.
        if (encrypted.empty())
            return false;
        fields.emplace_back(L"User", encrypted);
    }
    fields.insert(fields.end(), own.begin(), own.end());
    const std::wstring url = service + L"/API/" + script + L".php";
    if (files.empty() && !httpStatus)
        return postFields(url, fields, 0, &answer);
    // A session upload may take long on a slow line: only a stall ends it.
    CPostMethod method(url, files.empty() ? CHttpMethod::kAnswerLimit : CHttpMethod::kStallLimitOnly);
    for (const auto& [name, value] : fields)
        method.addParameter(name, value);
    for (const auto& [name, path] : files)
        method.addFilePart(name, path, L"application/octet-stream");
    const bool completed = CHttpClient().executeMethod(method) == 0;
    // Stored before the outcome is looked at, so the caller gets the status of a failed exchange
    // as well.
    if (httpStatus)
        *httpStatus = method.responseCode();
    if (completed)
        answer = method.getResponseText();
    return completed;
}
