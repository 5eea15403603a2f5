#pragma once
// One synchronous transfer over libcurl: the address, the limits and the answer bytes. Only
// https addresses are reached, and server certificates and host names are always checked,
// against the system's authorities or the file the option WebCaFile names, so no request can be
// turned into an unchecked or unencrypted one.

#include <atomic>
#include <cstddef>
#include <string>

typedef void CURL;

// How long a transfer may take and how much it may bring back. A request with a time limit (its
// own, or the answer limit) ends after it; every transfer is also cut off when it cannot connect
// within connectSeconds or moves fewer than lowSpeedBytes a second for lowSpeedSeconds, so a
// silent or trickling server never holds a thread forever.
struct HttpLimits_S
{
    long connectSeconds = 15;
    long lowSpeedSeconds = 30;
    long lowSpeedBytes = 1;
    size_t maxAnswerBytes = size_t(16) << 20;
};

// The program's limit on a whole request-and-answer exchange (30 s), and the flag that stops
// every transfer at once (the program's closing). Tests shorten the limit.
long httpAnswerSeconds();
void setHttpAnswerSeconds(long seconds);
void setHttpStopAllFlag(const std::atomic<bool>* stop);
const std::atomic<bool>* httpStopAllFlag();

// While it lives, every transfer of this thread also ends once `stop` is set: a job's stop
// reaches the requests deep in the calls it makes.
class CHttpStopScope
{
public:
    explicit CHttpStopScope(const std::atomic<bool>* stop);
    ~CHttpStopScope();
    CHttpStopScope(const CHttpStopScope&) = delete;
    CHttpStopScope& operator=(const CHttpStopScope&) = delete;
    // Whether the program's flag or this thread's scope asks every transfer to stop.
    static bool stopRequested();

private:
    const std::atomic<bool>* m_pOuter;
};

class CHttpMethod
{
public:
    // Time limits in seconds.
    static constexpr int kAnswerLimit = 0; // httpAnswerSeconds(): a request and its answer
    static constexpr int kStallLimitOnly = -1; // only those of HttpLimits_S: a file upload
    CHttpMethod(std::wstring url, int timeoutSeconds);
    virtual ~CHttpMethod();
    CHttpMethod(const CHttpMethod&) = delete;
    CHttpMethod& operator=(const CHttpMethod&) = delete;

    // Builds everything the transfer needs; null when it cannot be prepared (nothing is sent).
    virtual CURL* prepareCurlHandle() = 0;

    CURL* initCurlHandle();
    void cleanupCurlHandle();

    // The answer decoded from UTF-8, cut at its first zero character; "UTF Conversion Failure"
    // when the bytes are not UTF-8; empty for an empty answer.
    std::wstring getResponseText() const;
    const std::string& responseBytes() const { return m_strResponse; }
    // The HTTP status of the last transfer (0 when no answer arrived), also after a completed
    // one, so a caller can tell an upload the server refused from one it took.
    long responseCode() const;

    void setLimits(const HttpLimits_S& limits) { m_limits = limits; }
    // Authorities to trust instead of the WebCaFile option (or the system's); empty: those.
    void setCaFile(const std::string& path) { m_strCaFile = path; }
    // A flag that, once set, ends the transfer as failed (beside the program's own).
    void setStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }
    // Whether that flag or the program's is set.
    bool stopRequested() const;
    const std::wstring& url() const { return m_strUrl; }

protected:
    CURL* handle() const { return m_hCurl; }

private:
    static size_t collect(char* data, size_t size, size_t count, void* self);

    std::wstring m_strUrl;
    CURL* m_hCurl = nullptr;
    std::string m_strResponse;
    int m_nTimeout = 0;
    HttpLimits_S m_limits;
    std::string m_strCaFile;
    const std::atomic<bool>* m_pStop = nullptr;
};

// Whether the address begins with https:// (in any case) and names something after it.
bool isHttpsAddress(const std::wstring& address);

// The libcurl options every transfer of the program shares: https only (redirects too), or
// with allowPlainHttp also http (never a redirect from https to http), peer and host checks on,
// the CA file, the limits, no signals. timeoutSeconds 0: none. Requests to the web service
// (forms, the token, the storage's switches) never allow plain http.
void applyCommonCurlOptions(CURL* curl, const std::string& url, const std::string& caFile,
                            const HttpLimits_S& limits, long timeoutSeconds, bool allowPlainHttp = false);
// The CA file a transfer trusts: `own` when given, else the option WebCaFile; empty: the system's.
std::string effectiveCaFile(const std::string& own);
