/*
 * Checks how an attached device is recognised, how its version texts are read and what the update
 * steps do with the result. Temporary folders stand in for drives, and a scripted web service and
 * a fake GUI take the place of the real ones. The scan test goes from drive files to queries to a
 * filled UpdateCheckContext; the check test skips that and fills the context by hand, then looks
 * at the log, the questions and the opened pages. The GUI fake and the display language are shared
 * by the whole process, so the test that uses them resets the one and sets the other back to 0.
 */
#include "DeviceUpdateSteps.h"

#include "DeviceFwVersions.h"
#include "DeviceUpdateKit.h"
#include "RegistrySetting.h"

#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/ScriptedWebService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devkit;

namespace
{
// Writes UTF-16 little endian behind a byte order mark: the low byte of each unit comes first, so
// u'V' (0x0056) becomes 56 00. Units are copied one by one, with no treatment of surrogate pairs.
std::string utf16Bom(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A drive with a device that writes its names in its own case.
std::string makeDrive(const std::string& deviceSys)
{
    // The closing slash lets the tests append relative paths, and it is part of the root that
    // findAttachedDevice is expected to hand back.
    const std::string root = testenv::makeTempDir("drive") + "/";
    // An empty text writes no DEVICE.sys at all, which gives a drive without a device rather than
    // one with an empty file.
    if (!deviceSys.empty())
        put(root + "config/DEVICE.sys", deviceSys);
    return root;
}

// Narrow paths are widened here because findAttachedDevice takes its drive roots as CString.
std::vector<CString> roots(std::initializer_list<std::string> paths)
{
    std::vector<CString> out;
    for (const std::string& p : paths)
        out.emplace_back(wide(p));
    return out;
}

std::vector<CString> lines(std::initializer_list<const wchar_t*> texts)
{
    std::vector<CString> out;
    for (const wchar_t* t : texts)
        out.emplace_back(t);
    return out;
}
} // namespace

TEST(DeviceFwVersionsTest, IdentifiesTheDeviceOnAnyDrive)
{
    const std::string empty = makeDrive("");
    const std::string p2 = makeDrive("VX-K3100P P for identification\r\n");
    // Zeros everywhere except bytes 50 and 51, so only the value put there can decide the result.
    // 3333 is 0x0D05, stored low byte first: 05 at 50 and 0D at 51.
    std::string cfg(60, '\0');
    cfg[50] = static_cast<char>(3333 & 0xFF);
    cfg[51] = static_cast<char>(3333 >> 8);
    put(p2 + "CONFIG/system.cfg", cfg);
    // This DEVICE.sys is UTF-16, unlike the plain one of p2, so both encodings must be readable.
    // Its third line would give series 5 if reading went on past the HB-7500RR line.
    const std::string rr = makeDrive(utf16Bom(u"for identification VX-K3100\r\nHB-7500RR logger for identification\r\n"
                                              u"VX-5200RR for identification\r\n"));
    // The line has the identifying phrase, but its model is not a known one, so this drive must
    // count as having no device.
    const std::string unknown = makeDrive("VX-9999 for identification\r\n");

    // A lone device on the first (here the only) drive is found.
    DeviceIdentity_S found = findAttachedDevice(roots({p2}));
    EXPECT_EQ(found.series, 3) << "3333 at byte 50 makes a VX-K3100P a P2";
    EXPECT_EQ(found.model, L"VX-K3100P");
    EXPECT_EQ(found.root, wide(p2));

    // A line beginning with the phrase does not identify; the first known model ends the file.
    found = findAttachedDevice(roots({rr}));
    EXPECT_EQ(found.series, 4);
    EXPECT_EQ(found.model, L"HB-7500RR");

    // Two devices: model, series and root all come from one of them.
    found = findAttachedDevice(roots({p2, empty, rr, unknown}));
    // p2 stands first in the list, yet the third drive is the result. The empty drive and the
    // unknown model neither win nor clear what was found.
    EXPECT_EQ(found.series, 4);
    EXPECT_EQ(found.root, wide(rr));

    // Series 0 is the answer when no drive holds a known model.
    EXPECT_EQ(findAttachedDevice(roots({empty, unknown})).series, 0);
    // 51 bytes end at index 50, so the high byte of the value at 51 is missing. The reader must
    // notice this and fall back to series 2 instead of reading past the end.
    put(p2 + "CONFIG/system.cfg", std::string(51, '\0'));
    EXPECT_EQ(findAttachedDevice(roots({p2})).series, 2) << "too short for the value: still a VX-K3100P";
}

TEST(DeviceFwVersionsTest, VersionLines)
{
    // The text behind the colon is kept as it is, with its leading blank. A line without a colon
    // is the version itself, and no lines give an empty version.
    EXPECT_EQ(singleFirmwareVersion(lines({L"FW: 1.2.3", L"other: x"})), L" 1.2.3");
    EXPECT_EQ(singleFirmwareVersion(lines({L"1.2.3"})), L"1.2.3");
    EXPECT_EQ(singleFirmwareVersion({}), L"");

    DevFwVersions logger;
    // What stands between key and value is dropped even when it is not a blank, as the x in
    // VersionBLE:x1.2 shows. A key counts only at the start of its line: ":VersionBL:   9" leaves
    // bl at 1.5.
    readLoggerVersions(lines({L"VersionBLE:x1.2", L"VersionBL:   1.5", L"VersionAP:   2.0", L"VersionAP:   2.1",
                              L":VersionBL:   9", L"Serial: 77"}),
                       logger);
    EXPECT_EQ(logger.beVersion, L"1.2");
    EXPECT_EQ(logger.blVersion, L"1.5");
    EXPECT_EQ(logger.apVersion, L"2.1") << "the last line of a key wins";

    DevFwUpdateInfo parts;
    // The last line starts with a blank and so is no AP line; ap stays 2.0. For gps, the letters
    // before the number are dropped too: ABCD1.2 gives 1.2.
    readPartVersions(lines({L"Boot Version: 1.0", L"AP Version: 2.0", L"Wireless Version: W1", L"Font Version: 12",
                            L"GPS Version: ABCD1.2", L" AP Version: 9"}),
                     parts);
    EXPECT_EQ(parts.blVersion, L"1.0");
    EXPECT_EQ(parts.apVersion, L"2.0");
    EXPECT_EQ(parts.wifiVersion, L"W1");
    EXPECT_EQ(parts.fontVersion, L"12");
    EXPECT_EQ(parts.gpsVersion, L"1.2");

    // Starting from an exact copy means that only the field changed next can make a part newer.
    DevFwUpdateInfo online = parts;
    // As text, "9" would sort after "12" and offer an older font, so this part has to be compared
    // as a number.
    online.fontVersion = L"9";
    EXPECT_FALSE(newerParts(online, parts).any()) << "font 9 is below 12 as a number";
    online.fontVersion = L"120";
    EXPECT_TRUE(newerParts(online, parts).font);
    // The font goes back to an equal value so that bl is the only difference. bl is compared as
    // text, where even a trailing blank makes "1.0 " greater than "1.0".
    online.fontVersion = L"12";
    online.blVersion = L"1.0 ";
    EXPECT_TRUE(newerParts(online, parts).bl) << "the longer text is newer";
}

TEST(DeviceUpdateStepsTest, ScanQueriesTheSeriesProductAndFillsTheContext)
{
    testenv::ScriptedWebService service;
    // The FW line supplies the device's firmware version and the second line its model; both come
    // from the same DEVICE.sys.
    const std::string p2 = makeDrive("FW:1.9\r\nVX-K3100P P for identification\r\n");
    std::string cfg(52, '\0');
    cfg[50] = static_cast<char>(3333 & 0xFF);
    cfg[51] = static_cast<char>(3333 >> 8);
    put(p2 + "CONFIG/SYSTEM.CFG", cfg);
    // Only the first line is the release, without its line end. The file names here differ in case
    // from those in the test above, and both must be found.
    put(p2 + "c_beacon/trackmap/release.TXT", "20230101\r\nignored\r\n");
    service.answer("queryProdUpdate",
                   R"({"FW":{"ver":"1.10","chksum":"AB"},"trackmap":{"release":"20240131","chksum":"CD"}})");

    DeviceUpdateEnv_S env;
    env.service = CWebApiClient::serviceAddress();
    // The drives come from a callback, so the scan sees the test's folder instead of the machine's
    // own drives.
    env.drives = [&] { return roots({p2}); };
    int waited = 0;
    env.wait = [&waited](int ms) { waited += ms; };
    CDeviceUpdateSteps steps(env);
    UpdateCheckContext ctx;
    steps.scanDeviceVersions(ctx);

    const auto requests = service.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].names(), std::vector<std::string>{"prod"});
    // The P2 product is asked for, which follows from the 3333 in SYSTEM.CFG; the model name alone
    // would not tell a P2 from a P.
    EXPECT_EQ(requests[0].field("prod"), "3100P2");
    EXPECT_EQ(ctx.m_nSeries, 3);
    EXPECT_EQ(ctx.m_strOnlineFwVersion, L"1.10");
    EXPECT_EQ(ctx.m_strOnlineTrackMapVersion, L"20240131");
    EXPECT_EQ(ctx.m_strOnlineTrackMapChecksum, L"CD");
    EXPECT_EQ(ctx.m_strDevTrackMapRelease, L"20230101");
    EXPECT_EQ(ctx.m_strDevFwVersion, L"1.9");
    EXPECT_EQ(waited, 0) << "no progress window, no pauses";

    // The series 5 queries: the model's parts, then the track map, each on its own.
    const std::string rr = makeDrive("VX-5200RR for identification\r\nBoot Version: 1.0\r\nFont Version: 12\r\n");
    env.drives = [&] { return roots({rr}); };
    // One flat answer serves both queries. The first takes the part versions from it, the second
    // the track map and its checksum, which here are plain fields and not a nested object as for
    // series 3.
    service.answer("queryProdUpdate", R"({"BL_Ver":"1.1","FONT_Ver":"9","trackmap":"20240131","trackmap_Chk":"EF"})");
    RecordingWindow window;
    UpdateCheckContext ctx5;
    ctx5.m_pProgress = &window;
    CDeviceUpdateSteps steps5(env);
    steps5.scanDeviceVersions(ctx5);
    const auto requests5 = service.takeRequests();
    ASSERT_EQ(requests5.size(), 2u);
    EXPECT_EQ(requests5[0].field("model"), "VX-5200RR");
    EXPECT_EQ(requests5[1].names(), std::vector<std::string>{"prod"});
    EXPECT_EQ(requests5[1].field("prod"), "DevTrackMap");
    EXPECT_EQ(ctx5.m_onlineFwUpdateInfo.blVersion, L"1.1");
    EXPECT_EQ(ctx5.m_devFwUpdateInfo.fontVersion, L"12");
    EXPECT_EQ(ctx5.m_strOnlineTrackMapChecksum, L"EF");
    // The counter was still 0 after the first scan, so the whole sum belongs to this one: 3 x 500.
    EXPECT_EQ(waited, 1500) << "half a second after the search's text and after each of two steps";
    EXPECT_EQ(window.m_messages, (std::vector<std::wstring>{L"Searching device...", L"Verify firmware version..."}));
}

TEST(DeviceUpdateStepsTest, ChecksLogAskAndAct)
{
    testenv::testGuiServices().reset();
    testenv::DebugLogCapture log;
    DeviceUpdateEnv_S env;
    env.site = L"https://maker.example";
    CDeviceUpdateSteps steps(env);

    // Only be is newer on the logger: the question, then the page in the display language.
    const std::pair<int, std::wstring> pages[] = {{1041, L"https://maker.example/Japan/JP-Download.html"},
                                                  {0, L"https://maker.example/Download.html"},
                                                  {1028, L"https://maker.example/CH/Download.html"}};
    // The language changes the page and nothing else; 0 stands for a language without a page of
    // its own and leads to the general one.
    for (const auto& [language, page] : pages)
    {
        // opened() collects pages until it is reset, so without this the second round would see
        // two of them.
        testenv::testGuiServices().reset();
        testenv::testGuiServices().answerNext(true);
        CRegistrySetting::g_SetDisplayLanguage(static_cast<WORD>(language));
        UpdateCheckContext ctx;
        // The braces fill the fields by position: bl, ap, be, as the log lines below confirm. With
        // bl and ap equal on both sides, 1.3 against 1.2 for be is the sole reason to ask.
        ctx.m_devFwVersions = {L"1.5", L"2.0", L"1.2", L"", L"", L""};
        ctx.m_onlineFwVersions = {L"1.5", L"2.0", L"1.3", L"", L"", L""};
        steps.do7500RRFwCheck(ctx);
        EXPECT_EQ(testenv::testGuiServices().opened(), (std::vector<CString>{CString(page)}));
        EXPECT_EQ(ctx.m_pQuestion, nullptr) << "its own question box is gone with the check";
    }
    // The setting outlives this test, so it goes back to 0 for whatever runs next.
    CRegistrySetting::g_SetDisplayLanguage(0);
    // A search rather than an equality, because the log holds the lines of three rounds.
    EXPECT_NE(log.text().find(L"[do7500RRFwCheck] online ap = 2.0, cur ap = 2.0\n"
                              L"[do7500RRFwCheck] online bl = 1.5, cur bl = 1.5\n"
                              L"[do7500RRFwCheck] online be = 1.3, cur be = 1.2\n"),
              std::wstring::npos);

    // 1.10 is not newer than 1.9: up to date, told only to the hidden window.
    log.clear();
    testenv::testGuiServices().reset();
    RecordingWindow window;
    UpdateCheckContext ctx;
    ctx.m_pProgress = &window;
    ctx.m_nSeries = 1;
    // Versions are compared as text: the first difference is '1' against '9' at the third
    // character, so 1.10 sorts below 1.9.
    ctx.m_strDevFwVersion = L"1.9";
    ctx.m_strOnlineFwVersion = L"1.10";
    steps.do3100SeriesFwCheck(ctx);
    EXPECT_TRUE(testenv::testGuiServices().questions().empty());
    EXPECT_EQ(window.m_shows, std::vector<bool>{false});
    EXPECT_EQ(window.m_messages.back(), L"The firmware version of your device is up to date.");
    EXPECT_EQ(log.text(), L"[do3100SeriesFwCheck] online fw = 1.10, cur fw = 1.9\n");

    // The VX-5200's five lines, online wifi and gps always empty.
    log.clear();
    // The context is used again with its part versions still empty. Only the device's gps is set,
    // and having a version on the device alone makes nothing newer.
    ctx.m_nSeries = 5;
    ctx.m_devFwUpdateInfo.gpsVersion = L"1.2";
    steps.do5200FwCheck(ctx);
    EXPECT_EQ(log.text(), L"\n[do5200FwCheck] online bl = , cur bl = \n[do5200FwCheck] online ap = , cur ap = \n"
                          L"[do5200FwCheck] online font = , cur font = \n[do5200FwCheck] online wifi = , cur wifi = \n"
                          L"[do5200FwCheck] online gps = , cur gps = 1.2\n\n");
}
