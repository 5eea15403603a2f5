/*
 * Follows firmware from the choice of its storage path, through the download and the MD5
 * comparison, to the files in the device's root. The step route (download3100SeriesFw,
 * download5200FwParts) reads the context, may ask the user to try again and reports by message.
 * The menu route (downloadModelFirmware, downloadFirmwareParts) gets everything as arguments,
 * tries once and returns a bool. On both, a file reaches the drive only after its checksum
 * matched, and a set of parts only when the whole set did.
 */
#include "FirmwareDownload.h"

#include "DeviceUpdateKit.h"

#include "support/FakeGuiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devkit;

namespace
{
const std::string kImage = "firmware image v2";

// Gives each test an empty drive folder, a storage server and a clock that stands still. The fixed
// time makes the "rand" value in the part addresses predictable.
class FirmwareDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().reset();
        m_drive = testenv::makeTempDir("drive") + "/";
        m_env.storage = m_storage.storage();
        // The lambda reads m_now when it is called, so a test can move the clock later just by
        // assigning the member.
        m_env.now = [this] { return m_now; };
        m_env.wait = [this](int ms) { m_waited += ms; };
        m_ctx.m_strDeviceRoot = wide(m_drive);
        m_ctx.m_pProgress = &m_window;
    }

    // Cuts each message to its first 30 bytes, enough to tell which one it is without repeating
    // long texts. "Update Firmware failed..." has 25 characters and is therefore compared whole.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const CString& m : testenv::testGuiServices().messages())
            out.push_back(plat::wideToUtf8(m.str()).substr(0, 30));
        return out;
    }

    StorageServer m_storage;
    DeviceUpdateEnv_S m_env;
    UpdateCheckContext m_ctx;
    RecordingWindow m_window;
    std::string m_drive;
    std::time_t m_now = 1700000000;
    int m_waited = 0;
};
} // namespace

TEST(FirmwareFilesTest, ImagesBySeriesOrModelAndPartNames)
{
    FirmwareFile_S file;
    // ASSERT rather than EXPECT, because after a refusal the contents of file would say nothing
    // about the path.
    ASSERT_TRUE(singleImageBySeries(3, file));
    EXPECT_EQ(file.storagePath, L"3100P2/K3100P.plv");
    ASSERT_TRUE(singleImageByModel(L"VX-K3100P", file));
    EXPECT_EQ(file.storagePath, L"3100P/K3100P.plv") << "the menu chooses by model, not by configuration";
    // Series 4 has no single image, and a VX-5200RR is updated in parts, so both lookups refuse.
    EXPECT_FALSE(singleImageBySeries(4, file));
    EXPECT_FALSE(singleImageByModel(L"VX-5200RR", file));

    // bl and ap are named after the model without its "VX-" and differ only in the extension. The
    // font has the same file name for both models, so only the folder tells them apart.
    EXPECT_EQ(partFile(L"VX-5200RR", kPartBl).storagePath, L"VX-5200RR/firmware/5200RR.pbl");
    EXPECT_EQ(partFile(L"VX-5200RR", kPartAp).fileName, L"5200RR.plv");
    EXPECT_EQ(partFile(L"VX-5200P", kPartFont).storagePath, L"VX-5200P/firmware/FONT.PLV");
}

TEST_F(FirmwareDownloadTest, ProvenImageLandsInTheRootWithItsExactBytes)
{
    put(m_drive + "k3100p.plv", "old image"); // the device's own spelling is replaced, not doubled
    m_storage.serve("3100P2/K3100P.plv", {kImage});
    m_ctx.m_nSeries = 3;
    // The digest is taken from the very bytes the server hands out; any other value would keep the
    // image off the drive.
    m_ctx.m_strOnlineFwChecksum = md5Of(kImage);

    download3100SeriesFw(m_ctx, m_env);

    EXPECT_EQ(m_storage.takeRequests(), (std::vector<std::string>{"3100P2/K3100P.plv"}));
    EXPECT_EQ(listing(m_drive), (std::vector<std::string>{"k3100p.plv"}));
    EXPECT_EQ(testenv::readAll(m_drive + "k3100p.plv"), kImage);
    ASSERT_EQ(testenv::testGuiServices().messages().size(), 1u);
    const std::wstring shown = testenv::testGuiServices().messages()[0].str();
    EXPECT_NE(shown.find(L"CHECK FILE"), std::wstring::npos) << "1042";
    EXPECT_NE(shown.find(L"\n\nBefore updating"), std::wstring::npos) << "1041 after two line feeds";
    EXPECT_EQ(m_window.m_messages.back(), L"Update firmware success...");
}

TEST_F(FirmwareDownloadTest, UnprovenImagesNeverReachTheDevice)
{
    // Neither body has the digest of kImage, so whichever one a request receives, it must be
    // refused.
    m_storage.serve("K3100/K3100.plv", {"corrupt", "corrupt again"});
    m_ctx.m_nSeries = 1;
    const struct
    {
        std::wstring checksum;
        std::vector<bool> answers;
        size_t requests;
    } cases[] = {
        {L"", {}, 1},                      // no checksum: nothing placed
        {md5Of(kImage), {true, false}, 2}, // mismatch: Yes fetches again, No gives up
    };
    for (const auto& c : cases)
    {
        testenv::testGuiServices().reset();
        // Answers are used up in the order they are queued, so they must be in place before the
        // download asks.
        for (bool yes : c.answers)
            testenv::testGuiServices().answerNext(yes);
        m_ctx.m_strOnlineFwChecksum = c.checksum;
        download3100SeriesFw(m_ctx, m_env);
        EXPECT_EQ(m_storage.takeRequests().size(), c.requests);
        EXPECT_TRUE(listing(m_drive).empty());
        EXPECT_EQ(messages(), (std::vector<std::string>{"Update Firmware failed..."}));
        // As many questions as answers means that each queued answer was used and no further
        // question followed.
        EXPECT_EQ(testenv::testGuiServices().questions().size(), c.answers.size());
    }

    // The menu route: one try, nothing placed either.
    EXPECT_FALSE(downloadModelFirmware(L"VX-K3100", md5Of(kImage), wide(m_drive), m_env, nullptr));
    EXPECT_TRUE(listing(m_drive).empty());
    // This model has no single image, so even a valid checksum and folder end in false.
    EXPECT_FALSE(downloadModelFirmware(L"HB-7500RR", md5Of(kImage), wide(m_drive), m_env, nullptr));
}

TEST_F(FirmwareDownloadTest, PartsCycleUntilEveryNewerPartIsProven)
{
    m_ctx.m_nSeries = 5;
    m_ctx.m_strModel = L"VX-5200RR";
    m_ctx.m_devFwUpdateInfo.blVersion = L"1.0";
    m_ctx.m_devFwUpdateInfo.apVersion = L"1.0";
    m_ctx.m_devFwUpdateInfo.fontVersion = L"12";
    DevFwUpdateInfo& online = m_ctx.m_onlineFwUpdateInfo;
    online.blVersion = L"1.1";
    online.apVersion = L"1.1";
    online.fontVersion = L"9"; // 9 < 12 as numbers: the font is not fetched
    online.blChecksum = md5Of("bl");
    online.apChecksum = md5Of("ap");
    // The bodies go out in turn: the first bl fails its check and the second one passes.
    m_storage.serve("VX-5200RR/firmware/5200RR.pbl", {"bl broken", "bl"});
    m_storage.serve("VX-5200RR/firmware/5200RR.plv", {"ap"});

    download5200FwParts(m_ctx, m_env);

    // bl failed but ap, the cycle's last check, passed: bl again at once, in a cycle of its own
    // that shares the second's "rand" when the clock has not moved.
    EXPECT_EQ(m_storage.takeRequests(),
              (std::vector<std::string>{"VX-5200RR/firmware/5200RR.pbl?rand=1700000000",
                                        "VX-5200RR/firmware/5200RR.plv?rand=1700000000",
                                        "VX-5200RR/firmware/5200RR.pbl?rand=1700000000"}));
    EXPECT_TRUE(testenv::testGuiServices().questions().empty());
    // ap was proven in the first cycle and is not fetched again, yet it is placed together with
    // the later bl.
    EXPECT_EQ(listing(m_drive), (std::vector<std::string>{"5200RR.pbl", "5200RR.plv"}));
    EXPECT_EQ(testenv::readAll(m_drive + "5200RR.pbl"), "bl");
    const std::wstring shown = testenv::testGuiServices().messages()[0].str();
    EXPECT_EQ(shown.find(L"CHECK FILE"), std::wstring::npos) << "1043, not 1042";
    EXPECT_NE(shown.find(L"reboot"), std::wstring::npos);

    // bl fails again after font passed: one more cycle for bl alone, whose failure is the last
    // check, so the question comes; No places nothing, not even the proven font.
    std::filesystem::remove_all(m_drive);
    std::filesystem::create_directories(m_drive);
    testenv::testGuiServices().reset();
    testenv::testGuiServices().answerNext(false);
    m_storage.serve("VX-5200RR/firmware/5200RR.pbl", {"bl broken"});
    m_storage.serve("VX-5200RR/firmware/FONT.PLV", {"font"});
    // Puts ap level with the device's 1.0, which takes it out of the download. bl (1.1 against
    // 1.0) and font (13 against 12) remain.
    online.apVersion = L"1.0";
    online.fontVersion = L"13";
    online.fontChecksum = md5Of("font");
    // With the clock moved on by five seconds, the new addresses can be told from those of the
    // first download by their "rand".
    m_now = 1700000005;
    download5200FwParts(m_ctx, m_env);
    EXPECT_EQ(m_storage.takeRequests(),
              (std::vector<std::string>{"VX-5200RR/firmware/5200RR.pbl?rand=1700000005",
                                        "VX-5200RR/firmware/FONT.PLV?rand=1700000005",
                                        "VX-5200RR/firmware/5200RR.pbl?rand=1700000005"}));
    EXPECT_EQ(testenv::testGuiServices().questions().size(), 1u);
    EXPECT_TRUE(listing(m_drive).empty());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Update Firmware failed..."}));

    // The menu route fetches the newer parts once into the given folder.
    m_storage.serve("VX-5200RR/firmware/5200RR.pbl", {"bl"});
    // ap is not newer, so 5200RR.plv must be missing from the folder. The font is still served
    // from above.
    EXPECT_TRUE(downloadFirmwareParts(&online, &m_ctx.m_devFwUpdateInfo, L"VX-5200RR", wide(m_drive), m_env, nullptr));
    EXPECT_EQ(listing(m_drive), (std::vector<std::string>{"5200RR.pbl", "FONT.PLV"}));

    // Menu route: a part without a checksum fails the whole download.
    online.fontChecksum.clear();
    // bl alone would pass here; the result covers the set, so one unproven part makes it false.
    EXPECT_FALSE(downloadFirmwareParts(&online, &m_ctx.m_devFwUpdateInfo, L"VX-5200RR", wide(m_drive), m_env, nullptr));
    // Without online versions there is nothing to compare, and the call answers false instead of
    // reading through the null pointer.
    EXPECT_FALSE(downloadFirmwareParts(nullptr, &m_ctx.m_devFwUpdateInfo, L"VX-5200RR", wide(m_drive), m_env, nullptr));
}
