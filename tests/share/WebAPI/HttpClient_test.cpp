// The HTTP layer against loopback servers with certificates made here: checks on, limits,
// form layout and answer decoding.

#include "Download.h"
#include "HttpClient.h"
#include "PostMethod.h"
#include "RegistrySetting.h"

#include "support/Files.h"
#include "support/LoopbackWebServer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using testenv::LoopbackWebServer;
using testenv::TestCa;

namespace
{
// Gives each test its own folder, certificate authority and server certificate for localhost, and
// points the WebCaFile option at that authority, so a client with no CA file of its own trusts
// m_cert.
class HttpClientTest : public ::testing::Test
{
protected:
    HttpClientTest()
        : m_dir(testenv::makeTempDir("http")), m_ca(m_dir), m_cert(m_ca.issue("server", "localhost"))
    {
        // The option is static and outlasts the fixture, so the destructor clears it again. The
        // path is widened character by character, which is right for ASCII paths only.
        CRegistrySetting::g_SetWebCaFile(
            CString(std::wstring(m_ca.caFile().begin(), m_ca.caFile().end()).c_str()));
    }
    ~HttpClientTest() override { CRegistrySetting::g_SetWebCaFile(L""); }

    // An HTTPS server with the trusted certificate whose POST /echo keeps the form's parts in the
    // order they came.
    std::unique_ptr<LoopbackWebServer> echoServer()
    {
        // The handler captures the fixture, so the returned server must be gone before the fixture
        // is. The tests hold it in a local variable.
        auto server = std::make_unique<LoopbackWebServer>(&m_cert);
        server->server().Post("/echo", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
            std::vector<httplib::MultipartFormData> parts;
            // httplib calls the first function at the start of each part and the second for every
            // piece of its body. A body may come in several pieces, hence the append to the last
            // part.
            reader(
                [&](const httplib::MultipartFormData& part) {
                    parts.push_back(part);
                    return true;
                },
                [&](const char* data, size_t n) {
                    parts.back().content.append(data, n);
                    return true;
                });
            // Stored before the answer is sent, so a test that has waited for its answer reads the
            // finished list.
            m_parts = parts;
            m_strContentType = req.get_header_value("Content-Type");
            ++m_nRequests;
            res.set_content("ok", "text/plain");
        });
        server->start();
        return server;
    }

    // The order of declaration matters: m_ca is built from m_dir, and m_cert is issued by m_ca.
    std::string m_dir;
    TestCa m_ca;
    testenv::TestCertificate_S m_cert;
    std::vector<httplib::MultipartFormData> m_parts;
    std::string m_strContentType;
    // Counted on the server's thread and read on the test's, hence atomic.
    std::atomic<int> m_nRequests{0};
};

// Posts one field and returns executeMethod's result: 0 when the transfer completed, 1 when it
// failed. A completed transfer may still carry an error status, which is why the status has an
// output of its own. Text and status are filled in only when asked for.
int post(const std::wstring& url, std::wstring* text = nullptr, int timeout = 0, long* status = nullptr)
{
    CPostMethod method(url, timeout);
    method.addParameter(L"prod", L"LMPC");
    const int rc = CHttpClient().executeMethod(method);
    if (text)
        *text = method.getResponseText();
    if (status)
        *status = method.responseCode();
    return rc;
}
} // namespace

TEST_F(HttpClientTest, OnlyATrustedCertificateForTheRequestedHostCompletes)
{
    // Each failing case differs from the good one in a single point: the certificate's issuer, its
    // host name, or the authority the client is told to trust.
    const testenv::TestCertificate_S selfSigned = m_ca.issue("self", "localhost", true);
    const testenv::TestCertificate_S otherHost = m_ca.issue("other", "other.example");
    TestCa otherCa(testenv::makeTempDir("otherca"));
    struct Case
    {
        const testenv::TestCertificate_S* cert;
        std::string caFile; // empty: the WebCaFile option
        int expected;
    } cases[] = {
        {&m_cert, "", 0},
        {&selfSigned, "", 1},
        {&otherHost, "", 1},
        {&m_cert, otherCa.caFile(), 1},
    };
    for (const Case& c : cases)
    {
        // The certificate is fixed when the server is built, so every case needs a new one.
        LoopbackWebServer server(c.cert);
        server.server().Post("/API/queryProdUpdate.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "text/plain");
        });
        server.start();
        CPostMethod method(server.url("/API/queryProdUpdate.php"), 0);
        method.addParameter(L"prod", L"LMPC");
        method.setCaFile(c.caFile);
        EXPECT_EQ(c.expected, CHttpClient().executeMethod(method)) << c.cert->certFile << " " << c.caFile;
        // A failed transfer must also leave the answer text empty.
        EXPECT_EQ(c.expected == 0 ? L"{}" : L"", method.getResponseText());
    }
}

TEST_F(HttpClientTest, FieldsPrecedeFilePartsWhichCarryTheirFieldNameOnly)
{
    auto server = echoServer();
    const std::string session = m_dir + "/2026-05-01 Track.db";
    // The length is given because the content holds a zero byte: 6 + 1 + 4 = 11. Without it the
    // string would end after "SQLite", and the test could not show that binary content arrives
    // whole.
    testenv::writeFile(session, std::string("SQLite\0data", 11));
    const std::string empty = m_dir + "/empty.bin";
    testenv::writeFile(empty, "");

    CPostMethod method(server->url("/echo"), 0);
    method.addParameter(L"a", L"Gr\u00FCn \u65E5\u672C");
    method.addFilePart(L"qSess", std::wstring(session.begin(), session.end()), L"application/octet-stream");
    method.addParameter(L"b", L"");
    method.addFilePart(L"e", std::wstring(empty.begin(), empty.end()), L"");
    int code = -1;
    ASSERT_EQ(0, CHttpClient().executeMethod(method, &code));
    EXPECT_EQ(-1, code) << "a completed transfer leaves httpCode alone";

    struct Part
    {
        std::string name, filename, type, content;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> got;
    for (const httplib::MultipartFormData& p : m_parts)
        got.push_back({p.name, p.filename, p.content_type, p.content});
    // The parts were added as a, qSess, b, e but must arrive as a, b, qSess, e: fields first, then
    // files, each group in its own order. Text goes out as UTF-8, so U+00FC becomes C3 BC. The
    // file name sent is the field's name, so "2026-05-01 Track.db" does not leave the machine.
    const std::vector<Part> expected = {
        {"a", "", "", "Gr\xC3\xBCn \xE6\x97\xA5\xE6\x9C\xAC"},
        {"b", "", "", ""},
        {"qSess", "qSess", "application/octet-stream", std::string("SQLite\0data", 11)},
        {"e", "e", "", ""},
    };
    // The loop below indexes got by the expected count, so a shorter list has to stop the test
    // here.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, got[i].name) << i;
        EXPECT_EQ(expected[i].filename, got[i].filename) << i;
        EXPECT_EQ(expected[i].content, got[i].content) << i;
        // The file added without a type is not held to one.
        if (!expected[i].type.empty())
        {
            EXPECT_EQ(expected[i].type, got[i].type) << i;
        }
    }
    EXPECT_NE(std::string::npos, m_strContentType.find("multipart/form-data"));
}

TEST_F(HttpClientTest, AMissingFileSendsNothing)
{
    auto server = echoServer();
    CPostMethod method(server->url("/echo"), 0);
    method.addParameter(L"a", L"1");
    // The field before it is valid, yet one unreadable file holds back the whole request.
    method.addFilePart(L"qSess", L"/nonexistent/session.db", L"application/octet-stream");
    EXPECT_EQ(1, CHttpClient().executeMethod(method));
    CPostMethod folder(server->url("/echo"), 0);
    // A folder's path exists but cannot be sent as a file, so it fails in the same way.
    folder.addFilePart(L"qSess", std::wstring(m_dir.begin(), m_dir.end()), L"");
    EXPECT_EQ(1, CHttpClient().executeMethod(folder));
    // Covers both attempts: neither reached the handler.
    EXPECT_EQ(0, m_nRequests.load());
}

TEST_F(HttpClientTest, AnswersAreReadWhateverTheirStatusAndDecodedStrictly)
{
    LoopbackWebServer server(&m_cert);
    // The path chooses the answer: /413/body returns status 413 with the HTML body. A kind without
    // a branch, such as "empty", leaves the body empty.
    server.server().Post(R"(/(\d+)/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1].str());
        const std::string kind = req.matches[2].str();
        // The literal is split after \xBC because the following "b" is a hex digit and would be
        // read as part of the escape.
        if (kind == "utf8")
            res.set_content("{\"name\":\"N\xC3\xBC"
                            "rburgring\xEF\xBF\xBD\"}",
                            "application/json");
        else if (kind == "bad")
            res.set_content("ab\xC3\x28", "text/plain");
        else if (kind == "zero")
            res.set_content(std::string("ab\0cd", 5), "text/plain");
        else if (kind == "body")
            res.set_content("<html>error</html>", "text/html");
    });
    server.start();
    // In "bad" the byte C3 needs a continuation byte, and 28 is none, so the failure text replaces
    // the whole answer, the leading "ab" included. In "zero" the text ends at the zero byte, so
    // five bytes give "ab". A U+FFFD that the server really sent is valid and passes unchanged.
    struct Case
    {
        std::string path;
        std::wstring text;
        long status;
    } cases[] = {
        {"/500/body", L"<html>error</html>", 500},
        {"/404/body", L"<html>error</html>", 404},
        {"/200/empty", L"", 200},
        {"/200/utf8", L"{\"name\":\"N\u00FCrburgring\uFFFD\"}", 200},
        {"/200/bad", L"UTF Conversion Failure", 200},
        {"/200/zero", L"ab", 200},
        {"/413/body", L"<html>error</html>", 413},
    };
    for (const Case& c : cases)
    {
        std::wstring text;
        long status = 0;
        EXPECT_EQ(0, post(server.url(c.path), &text, 0, &status)) << c.path;
        EXPECT_EQ(c.text, text) << c.path;
        EXPECT_EQ(c.status, status) << c.path;
    }
}

TEST_F(HttpClientTest, AnAnswerOverTheCapFails)
{
    LoopbackWebServer server(&m_cert);
    server.server().Post("/big", [](const httplib::Request&, httplib::Response& res) {
        // 20 << 20 is 20971520 bytes. This answer announces its length up front.
        res.set_content(std::string(20u << 20, 'x'), "text/plain");
    });
    // Without a length announced, the cap is met while the bytes arrive.
    server.server().Post("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // The offset is the number of bytes already sent. Calls at 0 to 19 MiB write one MiB each,
        // and the call at 20 MiB ends the answer, so both routes send the same amount.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= (20u << 20))
                sink.done();
            else
                sink.write(std::string(1 << 20, 'x').data(), 1 << 20);
            return true;
        });
    });
    server.start();
    EXPECT_EQ(1, post(server.url("/big")));
    EXPECT_EQ(1, post(server.url("/chunked")));
}

// Kept on real time: the limits are libcurl's own clock.
TEST_F(HttpClientTest, ASilentServerIsLeftAfterTheTimeLimitOrTheLowSpeedLimit)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one. getsockname then writes it back into
    // addr, which must happen before the address text is built.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, ::listen(listener, 4)); // connections complete in the backlog, nothing answers
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // https: the handshake itself is what goes unanswered.
    const std::string text = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/API/x.php";
    const std::wstring url(text.begin(), text.end());

    using Clock = std::chrono::steady_clock;
    // The steady clock is not moved by changes to the system time.
    const auto start = Clock::now();
    EXPECT_EQ(1, post(url, nullptr, 5));
    const double limited = std::chrono::duration<double>(Clock::now() - start).count();
    // Only a lower bound: a loaded machine may take longer to notice the limit.
    EXPECT_GE(limited, 4.0);

    // Passes no time limit, unlike the 5 above, which leaves the low-speed limit to end the
    // transfer.
    CPostMethod method(url, 0);
    HttpLimits_S limits;
    limits.lowSpeedSeconds = 1;
    method.setLimits(limits);
    // Ending at all is the check: a transfer without the low-speed limit would wait forever.
    EXPECT_EQ(1, CHttpClient().executeMethod(method));
    ::close(listener);
}

TEST_F(HttpClientTest, OnlyHttpAddressesAreFetched)
{
    // This file normally exists on Linux, so a client that accepted the file scheme could complete
    // here.
    EXPECT_EQ(1, post(L"file:///etc/hostname"));
    EXPECT_EQ(1, post(L"ftp://127.0.0.1/x"));
}

TEST_F(HttpClientTest, ADownloadArrivesWholeUnderItsNameOrNotAtAll)
{
    LoopbackWebServer server(&m_cert);
    // Far larger than the 1000 bytes that the small limit below allows.
    const std::string payload(300000, 'p');
    server.server().Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    server.server().Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(std::string("/file.bin"));
    });
    server.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    // The same file over plain HTTP, and an https address that sends the client there.
    LoopbackWebServer plain(nullptr);
    plain.server().Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    plain.start();
    const std::wstring plainFile = plain.url("/file.bin");
    server.server().Get("/downgrade", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(std::string(plainFile.begin(), plainFile.end()));
    });
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Sends 4096 bytes per call and stops after 64 MiB, so a download that ignored the cancel
        // flag would finish and fail the check instead of running on.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t offset, httplib::DataSink& sink) {
                                             if (offset > (64u << 20))
                                                 sink.done();
                                             else
                                                 sink.write(std::string(4096, 's').data(), 4096);
                                             return true;
                                         });
    });
    server.start();

    const std::string target = m_dir + "/file.bin";
    const std::wstring wtarget(target.begin(), target.end());
    int64_t lastDone = 0;
    // Goes through /moved, so a redirect that stays on https is followed. The file must match byte
    // for byte, and the last progress report must be the full 300000.
    EXPECT_TRUE(downloadToFile(
        server.url("/moved"), wtarget, [&](int64_t done, int64_t) { lastDone = done; }, nullptr));
    EXPECT_EQ(payload, testenv::readAll(target));
    EXPECT_EQ(static_cast<int64_t>(payload.size()), lastDone);

    // Failures leave the earlier file as it was and no partial file beside it.
    std::atomic<bool> cancel{false};
    DownloadOptions_S small;
    small.limits.maxAnswerBytes = 1000;
    // The failing calls all aim at the file the first download filled, so any write to it before
    // success would show in the comparison after them.
    EXPECT_FALSE(downloadToFile(server.url("/missing"), wtarget, {}, nullptr));
    EXPECT_FALSE(downloadToFile(server.url("/elsewhere"), wtarget, {}, nullptr));
    EXPECT_FALSE(downloadToFile(server.url("/downgrade"), wtarget, {}, nullptr)) << "https to http";
    EXPECT_FALSE(downloadToFile(server.url("/file.bin"), wtarget, {}, nullptr, small));
    // The progress callback raises the flag once more than 100000 bytes are in, so the download is
    // given up in mid-transfer.
    EXPECT_FALSE(downloadToFile(
        server.url("/slow"), wtarget,
        [&](int64_t done, int64_t) {
            if (done > 100000)
                cancel = true;
        },
        &cancel));
    // Shows that data had really flowed before the failure; a refused connection would also return
    // false.
    EXPECT_TRUE(cancel.load());
    EXPECT_EQ(payload, testenv::readAll(target));
    int files = 0;
    // rfind with position 0 tests for a prefix, so a leftover named file.bin plus some suffix is
    // counted too.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.path().filename().string().rfind("file.bin", 0) == 0;
    EXPECT_EQ(1, files);
}
