#pragma once
// The web service and its download storage on one loopback HTTPS server with a certificate of a
// test authority, answering each API script from a table the test fills and recording every
// request's fields in the order they came. Points the web options at itself while it lives.
// Only for test programs that link cpp-httplib.

#include "LoopbackWebServer.h"
#include "TestEnv.h"

#include "RegistrySetting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <condition_variable>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testenv
{
struct WebRequest_S
{
    std::string script;
    std::vector<std::pair<std::string, std::string>> fields;

    std::string field(const std::string& name) const
    {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return "(missing)";
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& field : fields)
            out.push_back(field.first);
        return out;
    }
};

class ScriptedWebService
{
public:
    ScriptedWebService()
        : m_dir(makeTempDir("web")), m_ca(m_dir), m_cert(m_ca.issue("service", "localhost")),
          m_server(&m_cert)
    {
        const auto script = [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
            WebRequest_S request{req.matches[1].str(), {}};
            reader(
                [&](const httplib::MultipartFormData& part) {
                    request.fields.emplace_back(part.name, std::string());
                    return true;
                },
                [&](const char* data, size_t n) {
                    request.fields.back().second.append(data, n);
                    return true;
                });
            std::unique_lock<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            if (m_strHeld == request.script)
            {
                ++m_nHeld;
                m_held.wait(lock, [&] { return m_strHeld != request.script; });
                --m_nHeld;
            }
            const auto status = m_statuses.find(request.script);
            if (status != m_statuses.end())
                res.status = status->second;
            const auto responder = m_responders.find(request.script);
            const auto it = m_answers.find(request.script);
            std::string body = responder != m_responders.end() ? responder->second(request)
                               : it == m_answers.end()         ? std::string("{\"code\":0}")
                                                               : it->second;
            const auto trickled = m_trickled.find(request.script);
            if (trickled == m_trickled.end() || (trickled->second && !trickled->second(request)))
            {
                res.set_content(body, "text/html");
                return;
            }
            // Two bytes a second, until the answer is out, the client has gone or the service ends.
            auto bytes = std::make_shared<std::string>(std::move(body));
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("text/html", [bytes, sent, closing = m_pClosing, done = m_pTricklesDone,
                                                           script = request.script](size_t, httplib::DataSink& sink) {
                if (*sent >= bytes->size())
                {
                    done->add(script);
                    sink.done();
                    return true;
                }
                for (int i = 0; i < 10 && !*closing; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (*closing || !sink.write(bytes->data() + *sent, 1))
                    return false;
                ++*sent;
                return true;
            });
        };
        // The service's scripts and the maker's site's, told apart by their names.
        m_server.server().Post(R"(/API/(\w+)\.php)", script);
        m_server.server().Post(R"(/ftp_folder/Lapmira/(\w+)\.php)", script);
        m_server.server().Get("/public/Lapmira/func.conf",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  std::lock_guard<std::mutex> lock(m_mutex);
                                  if (m_funcConf.empty())
                                      res.status = 404;
                                  else
                                      res.set_content(m_funcConf, "text/plain");
                              });
        // Files the test serves, else (account pictures) its own path as its bytes.
        m_server.server().Get(R"(/files/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string name = req.matches[1].str();
            m_fetched.push_back(name);
            const auto it = m_files.find(name);
            if (it == m_files.end())
                res.set_content("bytes of " + name, "application/octet-stream");
            else if (!it->second)
                res.status = 404;
            else
                res.set_content(*it->second, "application/octet-stream");
        });
        // The download storage's files (the update downloads), by their path under /public/.
        m_server.server().Get(R"(/public/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string name = req.matches[1].str();
            m_fetched.push_back("public/" + name);
            const auto it = m_storage.find(name);
            if (it == m_storage.end())
                res.status = 404;
            else
                res.set_content(it->second, "application/octet-stream");
        });
        m_server.start();
        const std::wstring base = m_server.url("");
        CRegistrySetting::g_SetWebServiceUrl(CString(base.c_str()));
        CRegistrySetting::g_SetWebStorageUrl(CString((base + L"/").c_str()));
        CRegistrySetting::g_SetWebSiteAddress(CString(base.c_str()));
        CRegistrySetting::g_SetWebCaFile(
            CString(std::wstring(m_ca.caFile().begin(), m_ca.caFile().end()).c_str()));
    }
    ~ScriptedWebService()
    {
        *m_pClosing = true;
        release();
        m_server.stop();
        CRegistrySetting::g_SetWebServiceUrl(L"");
        CRegistrySetting::g_SetWebStorageUrl(L"");
        CRegistrySetting::g_SetWebSiteAddress(L"");
        CRegistrySetting::g_SetWebCaFile(L"");
    }

    void answer(const std::string& script, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[script] = body;
    }
    // Answers `script` by a function of the request (called on the server's thread, under the
    // service's lock).
    void respond(const std::string& script, std::function<std::string(const WebRequest_S&)> responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responders[script] = std::move(responder);
    }
    // The HTTP status `script` answers with (200 unless set).
    void status(const std::string& script, int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses[script] = status;
    }
    // <address>/files/<name> serves these bytes; a file served as missing answers 404.
    void serveFile(const std::string& name, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[name] = bytes;
    }
    // <storage>/public/<path> serves these bytes; any other path there answers 404.
    void serveStorage(const std::string& path, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_storage[path] = bytes;
    }
    void serveMissing(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[name] = std::nullopt;
    }
    std::string fileUrl(const std::string& name)
    {
        const std::wstring base = m_server.url("");
        return std::string(base.begin(), base.end()) + "/files/" + name;
    }
    // The signed-in user's session list: `total` sessions, each page at most `perPage` of them,
    // every session's two stores the served files "s.db" and "a.db". `asked` sees each page's offset
    // (on the server's thread).
    void serveSessionPages(int total, int perPage, std::function<void(int)> asked = {})
    {
        answer("GetUserSessionCnt", R"({"code":0,"data":{"1":{"cnt":")" + std::to_string(total) + "\"}}}");
        const std::string sess = fileUrl("s.db");
        const std::string ana = fileUrl("a.db");
        respond("GetUserSession", [total, perPage, sess, ana, asked](const WebRequest_S& r) {
            const int offset = std::stoi(r.field("offset"));
            const int count = std::min({std::stoi(r.field("limit")), perPage, std::max(0, total - offset)});
            if (asked)
                asked(offset);
            std::string page = R"({"code":0,"data":{)";
            for (int i = 1; i <= count; ++i)
                page += (i > 1 ? "," : "") + ("\"" + std::to_string(i) + R"(":{"id":")" +
                                              std::to_string(offset + i) + R"(","track_name":"Other","SessFile":")" +
                                              sess + R"(","AnaFile":")" + ana + "\"}");
            return page + "}}";
        });
    }
    // The names of the files fetched so far, emptied.
    std::vector<std::string> takeFetched()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_fetched, {});
    }
    // Requests of `script` are answered only after release(): a slow service, without timing.
    void hold(const std::string& script)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strHeld = script;
    }
    // How many requests wait for release() now.
    int held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nHeld;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_strHeld.clear();
        }
        m_held.notify_all();
    }
    // Answers of `script` (those `which` picks, when given; called under the service's lock)
    // trickle out at 2 bytes a second: a slow or broken service.
    void trickle(const std::string& script, std::function<bool(const WebRequest_S&)> which = {})
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_trickled[script] = std::move(which);
    }
    // How many trickled answers of a script went out whole: a client that hung up early left
    // its own out.
    int tricklesDone(const std::string& script) const { return m_pTricklesDone->count(script); }
    void serveFuncConf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_funcConf = text;
    }
    // The requests so far, emptied.
    std::vector<WebRequest_S> takeRequests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_requests, {});
    }
    std::vector<std::string> takeScripts()
    {
        std::vector<std::string> scripts;
        for (const WebRequest_S& r : takeRequests())
            scripts.push_back(r.script);
        return scripts;
    }
    const std::string& folder() const { return m_dir; }
    LoopbackWebServer& loopback() { return m_server; }

private:
    std::string m_dir;
    TestCa m_ca;
    TestCertificate_S m_cert;
    LoopbackWebServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_held;
    std::string m_strHeld;
    int m_nHeld = 0;
    std::map<std::string, std::string> m_answers;
    std::map<std::string, std::function<std::string(const WebRequest_S&)>> m_responders;
    std::map<std::string, int> m_statuses;
    std::map<std::string, std::optional<std::string>> m_files;
    std::vector<std::string> m_fetched;
    std::map<std::string, std::string> m_storage;
    std::string m_funcConf;
    std::map<std::string, std::function<bool(const WebRequest_S&)>> m_trickled;
    std::shared_ptr<std::atomic<bool>> m_pClosing = std::make_shared<std::atomic<bool>>(false);
    struct TricklesDone_S
    {
        void add(const std::string& script)
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++counts[script];
        }
        int count(const std::string& script)
        {
            std::lock_guard<std::mutex> lock(mutex);
            return counts[script];
        }
        std::mutex mutex;
        std::map<std::string, int> counts;
    };
    std::shared_ptr<TricklesDone_S> m_pTricklesDone = std::make_shared<TricklesDone_S>();
    std::vector<WebRequest_S> m_requests;
};
} // namespace testenv
