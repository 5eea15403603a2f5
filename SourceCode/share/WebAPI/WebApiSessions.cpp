// The session requests of CWebApiClient: the count and pages of the user's sessions, one session
// by id, the upload and the status of uploaded sessions. What the downloaded rows and files then
// become is the session download's work (sessions/WebSessionDownload), above this layer.

#include "WebApiClient.h"

#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "SessionTransfer.h"
#include "ShellHelpers.h"

#include "zqJsonValue.h"

#include <filesystem>
#include <string>

namespace
{
int toInt(const std::wstring& text)
{
    return parsePackageInt(CString(text.c_str()));
}

// The member "1" of the answer's "data"; null when either is missing.
const zqJsonValue_C* firstEntry(const ApiAnswer_S& answer)
{
    const zqJsonValue_C* data = answer.member("data");
    const zqJsonValue_C* entry = data ? answer.member("1", data) : nullptr;
    return entry && entry->getObject() ? entry : nullptr;
}

// A request of the stored user whose answer counts only with code 0.
bool storedUserRequest(CWebApiClient& client, const wchar_t* script, const CWebApiClient::Fields& fields,
                       ApiAnswer_S& answer)
{
    if (!client.userLoginEnabled())
        return false;
    UserInfo_S user;
    client.users().getLastUser(&user);
    std::wstring text;
    return client.post(script, CWebApiClient::reqUser, &user, fields, text) && readApiAnswer(text, false, answer) &&
           answer.code == 0;
}

bool isFolder(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_directory(std::filesystem::path(path.str()), ec);
}
} // namespace

int CWebApiClient::getUserSessionCount()
{
    ApiAnswer_S answer;
    if (!storedUserRequest(*this, L"GetUserSessionCnt", {{L"uDate", L"0"}}, answer))
        return kNoAnswer;
    // A count the answer does not hold is not a count of none, and one beside the entry is not
    // the entry's (without its parent the lookup would read the answer's top level).
    const zqJsonValue_C* entry = firstEntry(answer);
    const std::wstring count = entry ? answer.text("cnt", entry) : std::wstring();
    if (count.empty() || count.find_first_not_of(L"0123456789") != std::wstring::npos)
        return kNoAnswer;
    return toInt(count);
}

bool CWebApiClient::requestSessionPage(int offset, int limit, std::vector<DownloadedSession_S>& sessions)
{
    sessions.clear();
    ApiAnswer_S answer;
    if (!storedUserRequest(
            *this, L"GetUserSession",
            {{L"uDate", L"0"}, {L"offset", std::to_wstring(offset)}, {L"limit", std::to_wstring(limit)}}, answer))
        return false;
    const zqJsonValue_C* data = answer.member("data");
    if (!data || !data->getObject())
        return false;
    const size_t count = data->getObject()->size();
    for (size_t i = 1; i <= count; ++i)
    {
        const zqJsonValue_C* entry = answer.member(std::to_string(i).c_str(), data);
        if (entry && entry->getObject())
            sessions.push_back(readDownloadedSession(answer, entry));
    }
    return true;
}

bool CWebApiClient::requestSessionById(int sessId, const CString& userId, const CString& accessToken,
                                       DownloadedSession_S& session)
{
    if (sessId < 1 || accessToken.IsEmpty() || !userLoginEnabled())
        return false;
    UserInfo_S user;
    user.uid = toInt(userId.str());
    user.token = accessToken;
    std::wstring text;
    ApiAnswer_S answer;
    if (!post(L"Session", reqUser, &user, {{L"SessID", std::to_wstring(sessId)}}, text) ||
        !readApiAnswer(text, false, answer) || answer.code != 0)
        return false;
    const zqJsonValue_C* entry = firstEntry(answer);
    if (!entry)
        return false;
    session = readDownloadedSession(answer, entry);
    return true;
}

int CWebApiClient::uploadSession(const SessList_S* row, const UploadAnalysis_S& analysis, int* code,
                                 int* httpStatus)
{
    const CString folder = getSessionsFolder();
    if (!row || !code || !isFolder(folder))
        return 0;
    UserInfo_S user;
    m_pUsers->getLastUser(&user);
    if (user.token.IsEmpty())
        return 0;
    const std::wstring vals = uploadVals(*row, analysis, getDeviceModelName(row->devModel).str());
    const std::wstring id = std::to_wstring(row->id);
    const Fields files{{L"qSess", folder.str() + L"/sess_" + id + L".db"},
                       {L"qSana", folder.str() + L"/upload_sana_" + id + L".db"}};
    *code = 301;
    std::wstring text;
    long status = 0;
    const bool completed = postWithFiles(L"UploadSession", reqUser, &user, {{L"Vals", vals}}, files, text, &status);
    if (httpStatus)
        *httpStatus = static_cast<int>(status);
    // The service answers a session too large for it with 413 and a page of its own; that is
    // no answer, and the caller tells the user from the status.
    if (!completed || status == 413 || text.empty() || text.find(L"<html>") != std::wstring::npos)
        return 0;
    ApiAnswer_S answer;
    if (!readApiAnswer(text, false, answer))
        return 0;
    *code = static_cast<int>(answer.code);
    const zqJsonValue_C* idHolder = nullptr;
    if (answer.code == 0)
        idHolder = answer.member("data");
    else if (answer.code == 304)
        idHolder = answer.root.get();
    if (!idHolder || !idHolder->getObject())
        return 0;
    const zqJsonValue_C* value = answer.member("id", idHolder);
    if (!value)
        return 0;
    // The id comes as a number or as its text.
    const wchar_t* asText = value->getString();
    return asText ? toInt(asText) : static_cast<int>(value->getInt64(0));
}

bool CWebApiClient::syncSessionLevel(const SessList_S* row, CSessListDb* store)
{
    ApiAnswer_S answer;
    if (!store || !row || row->gid <= 0 ||
        !storedUserRequest(*this, L"Session", {{L"SessID", std::to_wstring(row->gid)}}, answer))
        return false;
    const zqJsonValue_C* entry = firstEntry(answer);
    if (!entry || toInt(answer.text("level", entry)) >= 0)
        return false;
    return store->resetWebUser(row->id);
}
