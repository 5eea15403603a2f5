#pragma once
// The process-wide client of the web service: the login state, the storage's two feature
// switches, the reachability test, and the framing every request shares (script address, common
// fields, encrypted client token, State, reading of the JSON answer). Requests run synchronously
// on the calling thread; any thread may call.
//
// An empty service address (option WebServiceUrl) means offline: checkNetwork is false and no
// request sends anything. So does one that is not https: nothing is sent over plain http.

#include "FeatureSwitches.h"
#include "FwVersions.h"
#include "TrackMap.h"
#include "UserInfoDb.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CPostMethod;
class CSessListDb;
class zqJsonValue_C;
struct DownloadedSession_S;
struct SessList_S;
struct UploadAnalysis_S;

// A read API answer: the object and its "code" (0 when missing or not a number or literal).
struct ApiAnswer_S
{
    std::shared_ptr<zqJsonValue_C> root;
    int64_t code = 0;

    // The member of `parent` (the root when null), null when missing or `parent` is no object.
    const zqJsonValue_C* member(const char* key, const zqJsonValue_C* parent = nullptr) const;
    // A member's text: its value when it is a JSON string, else empty.
    std::wstring text(const char* key, const zqJsonValue_C* parent = nullptr) const;
    // A member's text of the root's object `record`; empty when the answer has no such object (a
    // member of that name beside the record is another record's, never this one's).
    std::wstring recordText(const char* record, const char* key) const;
};

// Posts the fields, in order, to the address: false when the address is not https (empty
// included) or the exchange failed; else the answer text (when asked for).
bool postFields(const std::wstring& url, const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                int timeoutSeconds, std::wstring* answer);

// Reads an answer text: rejectHtml fails an empty text or one holding "<html>" before parsing;
// a text that is not a JSON object fails.
bool readApiAnswer(const std::wstring& text, bool rejectHtml, ApiAnswer_S& answer);

class CWebApiClient
{
public:
    enum RequestKind_E
    {
        reqClientToken,       // Client_id, Client_token, random State
        reqTrackList,         // Client_id, the client token as Access_Token, random State
        reqUser,              // Client_id, the user's token, the fixed State, UserID
        reqPersonalTrackList, // as reqUser with a random State
    };
    using Fields = std::vector<std::pair<std::wstring, std::wstring>>;

    static CWebApiClient& getInstance();
    // A client over another user store (tests).
    explicit CWebApiClient(CUserInfoDb* users);

    // 0 not logged in, 1 logged in, 2 logged in with an unverified e-mail address.
    std::atomic<int> loginState{0};
    bool trackPngEnabled() const { return m_bTrackPng.load(); }
    bool userLoginEnabled() const { return m_bUserLogin.load(); }

    // A run's start: nobody logged in and both switches on, as in a new process; a stored login
    // comes back once its token is renewed, the switches once func.conf is read.
    void startRun();
    // Reads func.conf from the storage (5 s limit) into memory; both switches stay on when it
    // cannot be read. Called by the start-up probe thread, never on the GUI thread.
    void loadFeatureSwitches();
    // True when the service completed an exchange within 5 seconds, whatever its answer.
    bool checkNetwork();

    // The service's base address without a trailing slash; empty: offline.
    static std::wstring serviceAddress();
    // The download storage's base address without a trailing slash; empty: none.
    static std::wstring storageAddress();
    CUserInfoDb& users() { return *m_pUsers; }

    // Account requests.
    bool login(const CString& account, const CString& password);
    void logout();
    bool checkToken();
    bool renewToken();
    bool getUserInfo();
    bool sendEmailVerify();
    // The sign-up's answer code; kNoAnswer when nothing was sent or no answer came.
    static constexpr int kNoAnswer = -1;
    int registerAccount(const CString& account, const CString& password, const CString& name, int gender,
                        const CString& locate, const CString& language);
    bool adminLogin(const CString& account, const CString& password, CString& userId, CString& accessToken);
    // The country list's "data" object; null when it cannot be read or is no object.
    std::unique_ptr<zqJsonValue_C> getCountryList();
    // Saves the account picture as <local application data>/Lapmira/<uid>.<ext>, ext png, jpg or
    // jpeg from the address's path; anything else is not saved. Logs the outcome.
    void downloadUserPicture(int uid, const std::wstring& address);

    // Track lists. Official tracks changed since sinceDate (the service's time stamp), in the
    // answer's order; empty on any failure.
    std::vector<TrackMap_S> getUpdatedTrackList(int sinceDate);
    // One track by id into `track`; false (nothing sent for an id below 1) when it cannot be read.
    bool getTrackById(int mapId, TrackMap_S& track);
    // The stored user's own tracks, those with a negative status left out.
    std::vector<TrackMap_S> getPersonalTrackList();

    // Update and report queries: no user, no client token. The version queries are true when
    // the answer parsed without error (missing members give empty texts); a record the model
    // needs that is null sends nothing.
    bool queryAppUpdate(std::wstring& version, std::wstring& checksum);
    bool queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring& model);
    bool queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw,
                                DevFwVersions* loggerFw, DevFwUpdateInfo* partsFw);
    // The maker's site's news count for "TW", "JP", "DE" or "Other"; 0 when it cannot be read.
    int queryNewsCount(const std::wstring& locate);
    // The newly attached device model, to the maker's site and to the service; answers unread.
    void reportDeviceModel(const std::wstring& guid, const std::wstring& device);
    void reportDeviceCollect(const std::wstring& guid, const std::wstring& device);

    // Session requests. The number of the stored user's sessions on the service; kNoAnswer on
    // any failure (no answer, a code other than 0, no count in it, the user-login switch off).
    int getUserSessionCount();
    // One page of the stored user's sessions, in the answer's order ("1", "2", ...); false when
    // the request failed or its "data" is no object.
    bool requestSessionPage(int offset, int limit, std::vector<DownloadedSession_S>& sessions);
    // One session by its service id, asked with the given user id and token (the administrator's
    // of the developer options); false when it could not be read. Nothing is sent for an id
    // below 1, an empty token or the user-login switch off.
    bool requestSessionById(int sessId, const CString& userId, const CString& accessToken,
                            DownloadedSession_S& session);
    // Sends a session: its summary, <workspace>/sessions/sess_<id>.db and upload_sana_<id>.db.
    // The service's id of the session, 0 when there is none. *code: untouched when nothing was
    // sent, 301 when no usable answer came, else the answer's code; *httpStatus (may be null) the
    // HTTP status of the exchange, also of a completed one (413: the session is too large).
    int uploadSession(const SessList_S* row, const UploadAnalysis_S& analysis, int* code, int* httpStatus);
    // Asks the service for an uploaded session's level; a negative one unlinks the row from the
    // user in `store` and gives true.
    bool syncSessionLevel(const SessList_S* row, CSessListDb* store);

    // Sends one framed request: the common fields, "User" (the credentials encrypted) when given,
    // then the own fields. false when nothing could be sent (offline, no token for a user
    // request, no usable client secret) or the exchange failed; else the answer text.
    bool post(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user, const Fields& own,
              std::wstring& answer, const std::wstring* credentials = nullptr);
    // As post, with file parts (field name, path) after the text fields; *httpStatus gets the
    // exchange's HTTP status (0 when none came).
    bool postWithFiles(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user, const Fields& own,
                       const Fields& files, std::wstring& answer, long* httpStatus);

    // Whether "privilege" names an administrator: "admin" followed by a JSON true.
    static bool privilegeIsAdmin(const std::wstring& privilege);

private:
    bool send(const wchar_t* script, RequestKind_E kind, const UserInfo_S* user, const Fields& own,
              const Fields& files, std::wstring& answer, long* httpStatus, const std::wstring* credentials);
    // A request of the logged-in user whose failure logs out (switch off, no token, no answer, a
    // code other than 0): the login state becomes 1 or 0 by its outcome.
    bool loggedInRequest(const wchar_t* script, bool rejectHtml, UserInfo_S& user, ApiAnswer_S& answer);

    CUserInfoDb* m_pUsers;
    std::atomic<bool> m_bTrackPng{true};
    std::atomic<bool> m_bUserLogin{true};
};
