/*
 * Runs the installer download against a local HTTPS server whose certificate comes from a test
 * authority. downloadInstaller fetches into a temporary folder of its own, compares the MD5 and
 * passes only a matching file to the launcher; downloadVerifiedWithRetry adds the question whether
 * to fetch again. The fixture has to register the authority's file before the first download and
 * clears it afterwards, because that setting is shared by the whole process. The tests judge the
 * result by outcome, launcher calls, progress events and the files left on disk.
 */
#include "InstallerDownload.h"

#include "RegistrySetting.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/LoopbackWebServer.h"
#include "support/RecordingProgress.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// MD5 of "installer v2".
const wchar_t* const kGoodSum = L"cbc43406bed51c6e51b6dece6f8dc552";

// Records what it is asked to start and starts nothing. As m_bStart is false, a test can tell "the
// launcher was called" from "the installer was started".
class CountingLauncher : public installerLauncher_V
{
public:
    bool startInstaller(const std::wstring& path, const std::wstring& version) override
    {
        m_paths.push_back(path);
        m_version = version;
        return m_bStart;
    }
    std::vector<std::wstring> m_paths;
    std::wstring m_version;
    bool m_bStart = false;
};

class InstallerDownloadTest : public testing::Test
{
protected:
    InstallerDownloadTest()
        : m_dir(testenv::makeTempDir("installer")), m_ca(m_dir), m_cert(m_ca.issue("storage", "localhost")),
          m_server(&m_cert)
    {
        // The handler runs on a thread of the server while the test thread reads and changes the
        // same members, so both sides take m_mutex.
        m_server.server().Get("/public/Lapmira/Lapmira_installer_T.exe",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  std::lock_guard<std::mutex> lock(m_mutex);
                                  // Counted before the body is chosen, hence the minus one below.
                                  // With two bodies, requests 1, 2 and 3 get bodies 0, 1 and 1.
                                  // The list must not be empty, or size() - 1 would wrap around.
                                  ++m_nRequests;
                                  // One body per request, the last one for the rest.
                                  const size_t at = std::min(size_t(m_nRequests - 1), m_bodies.size() - 1);
                                  res.set_content(m_bodies[at], "application/octet-stream");
                              });
        m_server.start();
        // Without this authority file the client has no reason to accept the server's certificate,
        // and the downloads would fail before any checksum was compared.
        CRegistrySetting::g_SetWebCaFile(CString(plat::utf8ToWide(m_ca.caFile())));
        testenv::testGuiServices().reset();
    }
    ~InstallerDownloadTest() override { CRegistrySetting::g_SetWebCaFile(L""); }

    std::wstring storage() const { return m_server.url(""); }
    // Sets the counter back as well; otherwise the next request would carry on in the middle of
    // the new list.
    void serve(std::vector<std::string> bodies)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bodies = std::move(bodies);
        m_nRequests = 0;
    }
    int requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nRequests;
    }

    // The order of these four members matters: the authority needs the folder, the certificate the
    // authority and the server the certificate. Members are built in the order they are declared,
    // whatever the initialiser list says.
    std::string m_dir;
    testenv::TestCa m_ca;
    testenv::TestCertificate_S m_cert;
    testenv::LoopbackWebServer m_server;
    std::mutex m_mutex;
    std::vector<std::string> m_bodies{"installer v2"};
    int m_nRequests = 0;
    testenv::RecordingProgress m_progress;
    CountingLauncher m_launcher;
};

TEST_F(InstallerDownloadTest, ProvenInstallerGoesToTheLauncherInAPrivateFolder)
{
    const InstallerRun_S run =
        downloadInstaller(storage(), kGoodSum, L"3.99.9", &m_progress, m_launcher, nullptr);

    EXPECT_EQ(run.outcome, kDownloadVerified);
    ASSERT_EQ(m_launcher.m_paths.size(), 1u);
    EXPECT_EQ(m_launcher.m_paths[0], run.path);
    EXPECT_EQ(m_launcher.m_version, L"3.99.9");
    // The launcher's own answer is passed on, so a verified download can still end as not started.
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(isInsideTempWorkFolder(CString(run.path)));
    EXPECT_TRUE(fs::exists(plat::wideToUtf8(run.path)));
    const auto perms = fs::status(fs::path(plat::wideToUtf8(run.path)).parent_path()).permissions();
    // Neither the group nor others may have any right on the folder, so the checked file is not
    // open to other accounts before it is launched.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // How many steps lie in between depends on how the data arrives, so only the ends are fixed:
    // show, 0 with an empty text, 100, hide.
    ASSERT_GE(m_progress.m_events.size(), 4u);
    EXPECT_EQ(m_progress.m_events.front(), "show");
    EXPECT_EQ(m_progress.m_events[1], "0 ");
    EXPECT_EQ(m_progress.m_events[m_progress.m_events.size() - 2], "100 Download ... (100%)");
    EXPECT_EQ(m_progress.m_events.back(), "hide");

    // A second run makes a folder of its own.
    const InstallerRun_S again =
        downloadInstaller(storage(), kGoodSum, L"3.99.9", nullptr, m_launcher, nullptr);
    // Only the folders are compared, since the file may well have the same name in both.
    EXPECT_NE(fs::path(plat::wideToUtf8(again.path)).parent_path(),
              fs::path(plat::wideToUtf8(run.path)).parent_path());
}

TEST_F(InstallerDownloadTest, UnprovenInstallersAreDeletedAndNeverLaunched)
{
    struct Case
    {
        const char* name;
        std::wstring checksum;
        DownloadOutcome_E outcome;
    } cases[] = {
        {"no checksum", L"", kDownloadUnverified},
        {"wrong checksum", L"d41d8cd98f00b204e9800998ecf8427e", kDownloadUnverified},
        {"checksum with a blank", std::wstring(kGoodSum) + L" ", kDownloadUnverified},
    };
    for (const Case& c : cases)
    {
        const InstallerRun_S run =
            downloadInstaller(storage(), c.checksum, L"4.0", &m_progress, m_launcher, nullptr);
        EXPECT_EQ(run.outcome, c.outcome) << c.name;
        // run.path still names the place of the download after a refusal, which is how the test
        // can see that the file is gone.
        EXPECT_FALSE(fs::exists(plat::wideToUtf8(run.path))) << c.name;
        // The events pile up over the cases, but the last one belongs to the latest run: the
        // progress must be hidden after a failure too.
        EXPECT_EQ(m_progress.m_events.back(), "hide") << c.name;
    }
    EXPECT_TRUE(m_launcher.m_paths.empty());
    // Nothing where nothing is served.
    const InstallerRun_S missing =
        downloadInstaller(m_server.url("/nowhere"), kGoodSum, L"4.0", nullptr, m_launcher, nullptr);
    // A file that never arrived is reported as failed, not as unverified; that second outcome is
    // kept for a file which came but did not match.
    EXPECT_EQ(missing.outcome, kDownloadFailed);
}

TEST_F(InstallerDownloadTest, LinuxLauncherTellsTheUserAndStartsNothing)
{
    // This launcher only shows a message. The version and the full path must both be in it, as the
    // user has to find and run the file by hand.
    CInstallerNotice notice;
    const InstallerRun_S run = downloadInstaller(storage(), kGoodSum, L"3.99.9", nullptr, notice, nullptr);
    EXPECT_FALSE(run.started);
    const auto messages = testenv::testGuiServices().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find(L"3.99.9"), -1);
    EXPECT_NE(messages[0].Find(CString(run.path)), -1) << plat::wideToUtf8(messages[0].str());
}

TEST_F(InstallerDownloadTest, RetryQuestionDownloadsAgainUntilTheDigestMatchesOrTheUserGivesUp)
{
    const std::wstring path = plat::utf8ToWide(m_dir) + L"/fw.bin";
    // The flag asks for the time as "rand" in the query. The server's route matches the path
    // alone, so the address still reaches it.
    const std::wstring address = storageAddress(storage(), kInstallerOnStorage, true, 1700000000);
    EXPECT_NE(address.find(L"?rand=1700000000"), std::wstring::npos);

    // Broken first, sound on the retry.
    serve({"broken", "installer v2"});
    // A single Yes is enough: the first body fails, the answer fetches again and the second body
    // matches.
    testenv::testGuiServices().answerNext(true);
    EXPECT_EQ(downloadVerifiedWithRetry(address, path, kGoodSum, nullptr, nullptr, L"Update Lapmira...", nullptr),
              kDownloadVerified);
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(testenv::testGuiServices().questions().size(), 1u);

    // Always broken: No deletes the file.
    serve({"broken"});
    testenv::testGuiServices().reset();
    // Yes leads to a second broken copy, and No then ends the loop, which makes two questions.
    testenv::testGuiServices().answerNext(true);
    testenv::testGuiServices().answerNext(false);
    EXPECT_EQ(downloadVerifiedWithRetry(address, path, kGoodSum, nullptr, nullptr, L"Update Lapmira...", nullptr),
              kDownloadUnverified);
    EXPECT_EQ(testenv::testGuiServices().questions().size(), 2u);
    EXPECT_EQ(testenv::testGuiServices().questions()[0],
              CString(L"Failed to download the file. Do you want to try again?"));
    EXPECT_FALSE(fs::exists(plat::wideToUtf8(path)));
}

TEST(DownloadPercent, StaysWithinZeroToHundred)
{
    // An unknown or empty total gives 0 instead of a division by zero.
    EXPECT_EQ(downloadPercent(5, 0), 0);
    EXPECT_EQ(downloadPercent(0, 10), 0);
    EXPECT_EQ(downloadPercent(42, 100), 42);
    EXPECT_EQ(downloadPercent(99, 100), 99);
    // More bytes than announced are capped at 100.
    EXPECT_EQ(downloadPercent(150, 100), 100);
    // Multiplying by 100 first would overflow at this size. The result is also cut down, not
    // rounded, so 100 does not appear before the last byte.
    EXPECT_EQ(downloadPercent(INT64_MAX - 1, INT64_MAX), 99);
    EXPECT_EQ(downloadProgressText(42), CString(L"Download ... (42%)"));
}
} // namespace
