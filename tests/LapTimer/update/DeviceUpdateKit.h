/*
 * Supplies the surroundings of the update code in its tests: files, zips and digests made on the
 * spot, an HTTPS storage, and recorders for what the user would have seen. A test puts files on
 * its drive, serves package bytes under a path, runs the update, then compares the folder with the
 * recorded requests, texts and positions. StorageServer's handler and the test share its tables,
 * so one mutex guards them. The window and question recorders hold no lock and keep what they
 * recorded until a test clears it.
 */
#pragma once
// What the device-update tests share: a lap timer's drive in a temp folder, zips built on the
// spot, and the check's progress window and question box as recorders.

#include "CheckedDownload.h"
#include "FileDigest.h"
#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/LoopbackWebServer.h"
#include "support/TestCa.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace devkit
{
namespace fs = std::filesystem;

inline void writeZip(const std::string& path, const std::map<std::string, std::string>& entries)
{
    // Mode 0 creates the file anew, so a second call with the same path replaces the earlier
    // package. Names go in unchanged, "../evil" included.
    zipFile zf = zipOpen64(path.c_str(), 0);
    ASSERT_TRUE(zf) << path;
    for (const auto& [name, data] : entries)
    {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

inline void put(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    testenv::writeFile(path, bytes);
}

// Names of a folder's entries, sorted; empty when it does not exist.
inline std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory order is unspecified. The sort goes by byte value, so "UpdateList.csv" comes
    // before "table.tbl".
    std::sort(names.begin(), names.end());
    return names;
}

inline std::wstring wide(const std::string& s)
{
    // Widens byte by byte without decoding UTF-8, so it suits ASCII text only.
    return std::wstring(s.begin(), s.end());
}

// MD5 of some bytes as the service would name it.
inline std::wstring md5Of(const std::string& bytes)
{
    const std::string path = testenv::makeTempDir("md5") + "/f";
    testenv::writeFile(path, bytes);
    return fileMd5Hex(plat::utf8ToWide(path));
}

// The download storage on a loopback HTTPS server: each path answers its bodies in turn (the
// last one again after that), 404 for a path it does not know. Records "<path>?rand=<n>".
class StorageServer
{
public:
    StorageServer()
        : m_dir(testenv::makeTempDir("storage")), m_ca(m_dir), m_cert(m_ca.issue("storage", "localhost")),
          m_server(&m_cert)
    {
        m_server.server().Get(R"(/public/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string path = req.matches[1].str();
            // Logged before the lookup, so a request that ends in 404 counts too.
            m_requests.push_back(path + (req.has_param("rand") ? "?rand=" + req.get_param_value("rand") : ""));
            const auto found = m_files.find(path);
            if (found == m_files.end() || found->second.empty())
            {
                res.status = 404;
                return;
            }
            // With three bodies, successive requests get index 0, 1, 2, 2. The empty-list check
            // above keeps size() - 1 from wrapping.
            const size_t at = std::min(m_served[path]++, found->second.size() - 1);
            res.set_content(found->second[at], "application/octet-stream");
        });
        m_server.start();
        CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(m_ca.caFile())));
    }
    ~StorageServer()
    {
        // The handler uses the mutex and maps, which are declared after m_server and so destroyed
        // before it; stopping first ends that use.
        m_server.stop();
        CRegistrySetting::g_SetWebCaFile(L"");
    }

    void serve(const std::string& path, std::vector<std::string> bodies)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = std::move(bodies);
        m_served[path] = 0;
    }
    std::vector<std::string> takeRequests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Reading also empties the log, so each call returns just the requests since the last one.
        return std::exchange(m_requests, {});
    }
    std::wstring storage() const { return m_server.url(""); }

private:
    // Declaration order is initialisation order: the CA needs the folder, the certificate needs
    // the CA, and the server takes the certificate's address.
    std::string m_dir;
    testenv::TestCa m_ca;
    testenv::TestCertificate_S m_cert;
    testenv::LoopbackWebServer m_server;
    std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_files;
    std::map<std::string, size_t> m_served;
    std::vector<std::string> m_requests;
};

class RecordingWindow : public checkProgress_V
{
public:
    void setMessage(const CString& text) override { m_messages.push_back(text.str()); }
    void setRange(int maximum) override { m_ranges.push_back(maximum); }
    void setPosition(int position) override { m_positions.push_back(position); }
    void showWindow(bool show) override
    {
        m_bShown = show;
        m_shows.push_back(show);
    }
    bool isShown() const override { return m_bShown; }

    bool m_bShown = true;
    std::vector<std::wstring> m_messages;
    std::vector<int> m_ranges;
    std::vector<int> m_positions;
    std::vector<bool> m_shows;
};

class RecordingQuestion : public checkQuestion_V
{
public:
    bool askYesNo(const CString& text) override
    {
        m_asked.push_back(text.str());
        // With no answer queued the reply is No, so an unplanned question cannot start an install.
        if (m_answers.empty())
            return false;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    }
    void confirm(const CString& text) override { m_confirmed.push_back(text.str()); }
    void confirmWithDetails(const CString& text, const CString& detailsFile) override
    {
        // Shares m_confirmed with confirm(), so an index there need not match one in m_details.
        m_confirmed.push_back(text.str());
        m_details.push_back(detailsFile.str());
    }

    std::deque<bool> m_answers;
    std::vector<std::wstring> m_asked;
    std::vector<std::wstring> m_confirmed;
    std::vector<std::wstring> m_details;
};
} // namespace devkit
