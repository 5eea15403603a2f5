#pragma once
// A loopback web server scripted per test: HTTPS with a certificate of a TestCa, or plain HTTP.
// Handlers are the test's own (cpp-httplib); the server runs on its own thread until destroyed.
// Only for test programs that link cpp-httplib.

#include "TestCa.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace testenv
{
class LoopbackWebServer
{
public:
    // tls null: plain HTTP.
    explicit LoopbackWebServer(const TestCertificate_S* tls)
    {
        if (tls)
            m_server = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
        else
            m_server = std::make_unique<httplib::Server>();
        if (!m_server->is_valid())
            throw std::runtime_error("loopback web server");
        m_bTls = tls != nullptr;
    }
    ~LoopbackWebServer() { stop(); }
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    httplib::Server& server() { return *m_server; }

    // Binds a free port on 127.0.0.1 and serves until stop(); call after adding the handlers.
    void start()
    {
        m_nPort = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_server->stop();
        m_thread.join();
    }

    // The address of `path` on this server, under the host name given (which must resolve to
    // 127.0.0.1: "localhost" or "127.0.0.1").
    std::wstring url(const std::string& path, const std::string& host = "localhost") const
    {
        const std::string text =
            (m_bTls ? "https://" : "http://") + host + ":" + std::to_string(m_nPort) + path;
        return std::wstring(text.begin(), text.end());
    }
    int port() const { return m_nPort; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_nPort = 0;
    bool m_bTls = false;
};
// A plain-HTTP server that counts every request that reaches it and answers each with a
// success, for tests that show nothing is sent where nothing may be.
class CountingPlainServer
{
public:
    CountingPlainServer() : m_server(nullptr)
    {
        const auto count = [this](const httplib::Request&, httplib::Response& res) {
            ++m_nArrived;
            res.set_content(R"({"code":0})", "text/plain");
        };
        m_server.server().Get(".*", count);
        m_server.server().Post(".*", count);
        m_server.start();
    }

    int arrived() const { return m_nArrived.load(); }
    LoopbackWebServer& web() { return m_server; }

private:
    std::atomic<int> m_nArrived{0};
    LoopbackWebServer m_server;
};
} // namespace testenv
