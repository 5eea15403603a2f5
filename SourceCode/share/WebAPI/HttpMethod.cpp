/*
 * Runs the program's web requests over libcurl and holds the settings they share. A method's
 * initCurlHandle drops the previous transfer, makes a new handle and applies the common options;
 * during the transfer collect gathers the answer and stopIfAsked polls the stop flags. Three flags
 * can end a request: the method's own, the program-wide one and the one of the current thread's
 * scope. The answer and status stay readable until the handle is cleaned up or prepared again.
 */
#include "HttpMethod.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"

#include <curl/curl.h>

#include <cwctype>
#include <mutex>

namespace
{
void initCurlOnce()
{
    // Several threads may construct their first method at once; call_once makes the others wait
    // until libcurl is initialised.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// A strict reading: the lenient decoder turns malformed bytes into U+FFFD, which must count as
// a failure here unless the answer really held that character.
bool decodeUtf8Strictly(const std::string& bytes, std::wstring& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    text.clear();
    // Each character takes at least one byte, so n is room enough.
    text.reserve(n);
    for (size_t pos = 0; pos < n;)
    {
        size_t units = 0;
        const char32_t c = plat::decodeUtf8At(s, n, pos, units);
        if (c == 0xFFFD && !(units == 3 && s[pos] == 0xEF && s[pos + 1] == 0xBF && s[pos + 2] == 0xBD))
            return false;
        if (c == 0)
            break;
        text.push_back(static_cast<wchar_t>(c));
        pos += units;
    }
    return true;
}

// libcurl calls this on the thread that performs the transfer, so the thread's own scope flag is
// the one seen. A result of 1 aborts.
int stopIfAsked(void* method, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const CHttpMethod*>(method)->stopRequested() ? 1 : 0;
}

std::atomic<long> g_answerSeconds{30};
// Only the pointer is stored, so the flag must outlive its use here; null means no flag.
std::atomic<const std::atomic<bool>*> g_stopAll{nullptr};
thread_local const std::atomic<bool>* t_threadStop = nullptr;
} // namespace

// The initialiser saves the enclosing scope's flag before the body replaces it. The destructor
// puts it back, so scopes must end on their own thread in reverse order.
CHttpStopScope::CHttpStopScope(const std::atomic<bool>* stop) : m_pOuter(t_threadStop)
{
    t_threadStop = stop;
}

CHttpStopScope::~CHttpStopScope()
{
    t_threadStop = m_pOuter;
}

bool CHttpStopScope::stopRequested()
{
    const std::atomic<bool>* all = g_stopAll.load();
    return (all && all->load()) || (t_threadStop && t_threadStop->load());
}

long httpAnswerSeconds()
{
    return g_answerSeconds.load();
}

void setHttpAnswerSeconds(long seconds)
{
    g_answerSeconds = seconds;
}

void setHttpStopAllFlag(const std::atomic<bool>* stop)
{
    g_stopAll = stop;
}

const std::atomic<bool>* httpStopAllFlag()
{
    return g_stopAll.load();
}

std::string effectiveCaFile(const std::string& own)
{
    if (!own.empty())
        return own;
    return plat::wideToUtf8(CRegistrySetting::g_GetWebCaFile().str());
}

bool isHttpsAddress(const std::wstring& address)
{
    static const wchar_t kScheme[] = L"https://";
    // The scheme has 8 characters: a bare scheme is refused, and the loop below cannot run past
    // the end.
    if (address.size() <= 8)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (static_cast<wchar_t>(std::towlower(address[i])) != kScheme[i])
            return false;
    return true;
}

void applyCommonCurlOptions(CURL* curl, const std::string& url, const std::string& caFile,
                            const HttpLimits_S& limits, long timeoutSeconds, bool allowPlainHttp)
{
    // libcurl refuses any other scheme before it connects, so nothing of the request leaves.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowPlainHttp ? "http,https" : "https");
    // A redirect may not drop the encryption an https address was chosen for.
    const bool secure = isHttpsAddress(plat::utf8ToWide(url));
    // Both schemes are allowed only for an http address with allowPlainHttp set; an https address
    // keeps to https even then.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure || !allowPlainHttp ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being reached.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // Without this libcurl may use signals to time out name lookups, which does not work reliably
    // with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl reads 0 as no limit on the whole transfer.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // A stalled transfer ends before its whole limit too.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswerBytes));
}

CHttpMethod::CHttpMethod(std::wstring url, int timeoutSeconds)
    : m_strUrl(std::move(url)), m_nTimeout(timeoutSeconds)
{
    initCurlOnce();
}

CHttpMethod::~CHttpMethod()
{
    cleanupCurlHandle();
}

size_t CHttpMethod::collect(char* data, size_t size, size_t count, void* self)
{
    auto* method = static_cast<CHttpMethod*>(self);
    const size_t bytes = size * count;
    // Fewer bytes taken than offered ends the transfer as failed: the announced size is checked
    // by libcurl, this catches answers that never announce one.
    if (method->m_strResponse.size() + bytes > method->m_limits.maxAnswerBytes)
        return 0;
    method->m_strResponse.append(data, bytes);
    return bytes;
}

bool CHttpMethod::stopRequested() const
{
    return (m_pStop && m_pStop->load()) || CHttpStopScope::stopRequested();
}

CURL* CHttpMethod::initCurlHandle()
{
    // Lets one method be prepared again: the old handle is freed and the old answer is not mixed
    // with the new one.
    cleanupCurlHandle();
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    const std::string url = plat::wideToUtf8(m_strUrl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CHttpMethod::collect);
    // The handle keeps a pointer to this object, so the method must stay in place until the
    // transfer ends.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &stopIfAsked);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A timeout of 5 gives 5 seconds, kAnswerLimit (0) gives the current program limit, and
    // kStallLimitOnly (-1) gives 0, leaving just the connect and low-speed limits.
    const long limit = m_nTimeout > 0 ? m_nTimeout : m_nTimeout == kAnswerLimit ? httpAnswerSeconds() : 0;
    applyCommonCurlOptions(curl, url, effectiveCaFile(m_strCaFile), m_limits, limit);
    m_hCurl = curl;
    return curl;
}

// Discards the answer as well as the handle, so read both text and status first. Nulling the
// handle makes a second call harmless.
void CHttpMethod::cleanupCurlHandle()
{
    if (m_hCurl)
        curl_easy_cleanup(m_hCurl);
    m_hCurl = nullptr;
    m_strResponse.clear();
}

// The status lives in the handle, so after clean-up this gives 0.
long CHttpMethod::responseCode() const
{
    long code = 0;
    if (m_hCurl)
        curl_easy_getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::wstring CHttpMethod::getResponseText() const
{
    std::wstring text;
    if (m_strResponse.empty())
        return text;
    // On failure text may hold the part decoded so far, so the fixed message is returned in its
    // place.
    if (!decodeUtf8Strictly(m_strResponse, text))
        return L"UTF Conversion Failure";
    return text;
}
