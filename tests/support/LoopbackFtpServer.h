#pragma once
// A small FTP server on 127.0.0.1 for download tests: one login, files served from memory in
// binary mode, passive (EPSV, PASV) and active (EPRT, PORT) data connections. It speaks USER,
// PASS, PWD, CWD, TYPE, SIZE, RETR and QUIT; every other command gets 502. Connections are
// served one after another on a thread of its own.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testenv
{
class LoopbackFtpServer
{
public:
    LoopbackFtpServer(std::string user, std::string password);
    ~LoopbackFtpServer();
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // path: absolute, "/folder/name".
    void addFile(const std::string& path, const std::string& content);
    int port() const { return m_nPort; }
    std::string url(const std::string& path) const;
    // The commands received so far, one per entry, the argument of PASS replaced by "****".
    std::vector<std::string> commands() const;

private:
    void run();
    void serve(int control);

    std::string m_user;
    std::string m_password;
    int m_nListen = -1;
    int m_nPort = 0;
    int m_nWake[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_commands;
};
} // namespace testenv
