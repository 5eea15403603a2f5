// User path 12, the updates: the Update menu's commands against a loopback HTTPS service and its
// download storage, with a lap timer offered as a drive (a temp folder in the mount list). Every
// download is proven against the service's checksum before it is used: firmware and track maps
// land on the device's drive, the program's installer is kept and never run (nothing that could
// start it, the desktop's opener or a runner of Windows programs, is started, nor the installer
// itself), and a download that does not match says that it failed.

#include "FrameCommands.h"
#include "HttpMethod.h"
#include "LangString.h"
#include "RemovableDrives.h"
#include "UpdateController.h"
#include "VersionText.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/RawZip.h"
#include "support/ScriptedWebService.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testenv::ModalScript;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
wxString text(int id)
{
    CString t;
    loadLangString(id, t);
    return wxString(t.GetString());
}

// The service's checksum of a file, computed here independently of the program.
std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* const kDigits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i)
    {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

// UTF-16LE with its mark, as the devices write their text files.
std::string deviceText(const std::string& text)
{
    std::string utf16 = "\xFF\xFE";
    for (char c : text)
    {
        utf16 += c;
        utf16 += '\0';
    }
    return utf16;
}

// The processes this one started that still run (one that has ended and is not yet reaped is a
// zombie, which counts as ended).
std::set<int> runningChildren()
{
    std::set<int> running;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec))
    {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 > stat.size())
            continue;
        std::istringstream rest(stat.substr(nameEnd + 2));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent && parent == ::getpid() && state != 'Z')
            running.insert(std::stoi(pid));
    }
    return running;
}

class UpdatesPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        // What could start the installer: the desktop's opener (the program's way to open a file)
        // and a runner of Windows programs, stand-ins on PATH that note every start.
        m_launched = testenv::makeTempDir("outside") + "/launched";
        const std::string bin = testenv::makeTempDir("bin");
        for (const char* program : {"xdg-open", "wine"})
        {
            const std::string path = bin + "/" + program;
            testenv::writeFile(path, std::string("#!/bin/sh\necho \"") + program + " $*\" >> '" + m_launched + "'\n");
            ::chmod(path.c_str(), 0700);
        }
        m_strPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + m_strPath).c_str(), 1);
        // No drive at start: the start-up check has no device to look at.
        setRemovableDriveRoots(std::vector<CString>{});
        // The lap timer's storage with the versions its parts run.
        m_drive = m_timer.root() + "/";
        fs::create_directories(m_drive + "C_BEACON");
        fs::create_directories(m_drive + "CONFIG");
        testenv::writeFile(m_drive + "CONFIG/DEVICE.SYS",
                           deviceText("Device information\r\nVX-5200RR for identification\r\nBoot Version: 1.0\r\n"
                                      "AP Version: 2.0\r\nFont Version: 7\r\n"));
        // The service's version answers, by product.
        m_service.respond("queryProdUpdate", [this](const testenv::WebRequest_S& r) {
            std::lock_guard<std::mutex> lock(m_answerMutex);
            const std::string product = r.field("prod");
            if (product == "LMPC")
                return R"({"application":{"ver":")" + m_strAppVersion + R"(","chksum":")" + m_strAppSum + "\"}}";
            if (product == "DevModel")
                return R"({"BL_Ver":"1.0","AP_Ver":"2.0","FONT_Ver":"12","FONT_Chk":")" + m_strFontSum + "\"}";
            if (product == "DevTrackMap")
                return R"({"trackmap":"20241205","trackmap_Chk":")" + m_strTrackMapSum + "\"}";
            return std::string("{\"code\":0}");
        });
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        setRemovableDriveRoots(std::nullopt);
        setHttpAnswerSeconds(30);
        ::setenv("PATH", m_strPath.c_str(), 1);
    }

    void setAnswers(const std::string& appVersion, const std::string& appSum, const std::string& fontSum,
                    const std::string& trackMapSum)
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        m_strAppVersion = appVersion;
        m_strAppSum = appSum;
        m_strFontSum = fontSum;
        m_strTrackMapSum = trackMapSum;
    }

    // The program as it starts with a service set: the login it asks for is declined, the
    // automatic check (nothing newer) runs to its end, and the track pictures offered after it
    // are declined. Then the lap timer is plugged in.
    void startAndPlugIn()
    {
        {
            ModalScript script;
            script.answer("", wxID_CANCEL);
            expectFirstStartQuestion(script);
            script.answer(text(957), wxID_CANCEL);
            ASSERT_TRUE(createFrame());
            ASSERT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s)) << "no login prompt or no offer";
            EXPECT_TRUE(pumpUntil(
                [this] { return m_pFrame->updates().canCheckUpdate() && m_pFrame->updates().canUpdateTrackMaps(); },
                30s));
        }
        m_timer.offer(true);
        ASSERT_TRUE(pumpUntil([this] { return commandEnabled(kCmdUpdateDeviceFirmware); }, 30s)) << "no device";
    }

    // Sends the command and waits until every step written down has met its dialog.
    void run(ModalScript& script, int command)
    {
        sendCommand(command);
        EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 60s)) << command;
    }

    std::atomic<bool> m_bSlow{false};
    // Every start of a stand-in, and of the installer itself, adds a line here.
    std::string m_launched;
    std::string m_strPath;
    testenv::LapTimerDrive m_timer;
    // Its root, ending with '/'.
    std::string m_drive;
    std::mutex m_answerMutex;
    std::string m_strAppVersion = plat::wideToUtf8(kProgramVersion);
    std::string m_strAppSum;
    std::string m_strFontSum;
    std::string m_strTrackMapSum;
    // Last: it goes first, while what its answers read still lives.
    testenv::ScriptedWebService m_service;
};
} // namespace

TEST_F(UpdatesPath, DownloadsAreProvenBeforeUseAndPlacedWhereTheyBelong)
{
    const std::string font = "font image 12";
    // Made for another system; should anything run it here, it says so.
    const std::string installer = "#!/bin/sh\n# MZ the installer of 99.0.0\necho \"installer $*\" >> '" + m_launched + "'\n";
    const std::string zipPath = testenv::makeTempDir("pkg") + "/TrackMap.zip";
    testenv::writeRawZip(zipPath, {{"TrackMap/UpdateList.csv", "T1,5\r\n"},
                          {"TrackMap/T1.bin", "b"},
                          {"TrackMap/T1.map", "m"},
                          {"TrackMap/table.tbl", "t"},
                          {"TrackMap/Release.txt", "20241205\r\n"}});
    const std::string package = testenv::readAll(zipPath);
    startAndPlugIn();
    ModalScript script;

    // A service that trickles its version answer (2 bytes a second), with the answer limit
    // shortened: the command returns at once, the window keeps answering, and once the limit
    // has passed the command says that no usable answer came.
    m_bSlow = true;
    setHttpAnswerSeconds(2);
    m_service.trickle("queryProdUpdate",
                      [this](const testenv::WebRequest_S& r) { return m_bSlow && r.field("prod") == "DevModel"; });
    script.answer(text(2223), wxID_OK);
    sendCommand(kCmdUpdateDeviceFirmware);
    // Back before the request could end: the message of its end is still to come.
    EXPECT_EQ(script.pending(), 1u) << "the command waited for the service";
    // A call posted now is served before the request's end, whose message is queued after it.
    bool served = false;
    bool servedWhileAsking = false;
    wxTheApp->CallAfter([&] {
        served = true;
        servedWhileAsking = script.pending() == 1;
    });
    EXPECT_TRUE(pumpUntil([&] { return served; }, 30s)) << "waited for the window to serve a posted call";
    EXPECT_TRUE(servedWhileAsking) << "the window did not answer while the service was asked";
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 20s));
    EXPECT_EQ(m_service.tricklesDone("queryProdUpdate"), 0) << "the request outlived its limit";
    m_bSlow = false;
    setHttpAnswerSeconds(30);

    // Firmware whose bytes do not match the checksum: the update says it failed, and nothing
    // reaches the device.
    setAnswers(plat::wideToUtf8(kProgramVersion), "", md5Hex(font), md5Hex(package));
    m_service.serveStorage("VX-5200RR/firmware/FONT.PLV", "a broken font image");
    script.answer(text(787), wxID_OK).answer(text(882), wxID_OK);
    run(script, kCmdUpdateDeviceFirmware);
    EXPECT_FALSE(fs::exists(m_drive + "FONT.PLV"));

    // The right bytes: on the device's drive, and the user is told how to finish.
    m_service.serveStorage("VX-5200RR/firmware/FONT.PLV", font);
    script.answer(text(787), wxID_OK).answer(text(1043), wxID_OK);
    run(script, kCmdUpdateDeviceFirmware);
    EXPECT_EQ(testenv::readAll(m_drive + "FONT.PLV"), font);

    // The device's track maps: asked with the release's date, then copied onto the drive.
    ASSERT_TRUE(commandEnabled(kCmdUpdateDeviceTracks));
    m_service.serveStorage("DevTrackMap/TrackMap.zip", package);
    script.answer("(2024/12/05)", wxID_OK).answer("", wxID_OK);
    run(script, kCmdUpdateDeviceTracks);
    EXPECT_EQ(testenv::readAll(m_drive + "C_BEACON/TRACKMAP/Release.txt"), "20241205\r\n");
    EXPECT_TRUE(fs::exists(m_drive + "C_BEACON/TRACKMAP/T1.bin"));

    // The program's installer: a download that does not match fails and says so ...
    setAnswers("99.0.0", md5Hex(installer), md5Hex(font), md5Hex(package));
    m_service.serveStorage("Lapmira/Lapmira_installer_T.exe", "MZ something else");
    script.answer(text(790), wxID_OK).answer(text(876), wxID_OK);
    run(script, kCmdUpdateApplication);
    // ... and a proven one is kept where the message says, never run (it is made for another
    // system), while the program goes on. Once the download's work has ended and whatever it
    // may have started has ended too, nothing has run.
    m_service.serveStorage("Lapmira/Lapmira_installer_T.exe", installer);
    const std::set<int> before = runningChildren();
    script.answer(text(790), wxID_OK).answer("99.0.0", wxID_OK);
    run(script, kCmdUpdateApplication);
    EXPECT_TRUE(pumpUntil([this] { return m_pFrame->updates().canUpdateApplication(); }, 30s));
    EXPECT_TRUE(pumpUntil(
        [&before] {
            for (int pid : runningChildren())
                if (!before.count(pid))
                    return false;
            return true;
        },
        30s))
        << "something the update started still runs";
    EXPECT_FALSE(fs::exists(m_launched)) << "started: " << testenv::readAll(m_launched);
    ASSERT_FALSE(script.messages().empty());
    const wxString kept = script.messages().back().AfterLast('\n');
    EXPECT_TRUE(kept.EndsWith("Lapmira_installer_T.exe")) << kept;
    EXPECT_EQ(testenv::readAll(kept.utf8_string()), installer);
    EXPECT_TRUE(m_pFrame->IsShown());
    for (const wxString& message : script.messages())
        EXPECT_NE(message, text(905));
}
