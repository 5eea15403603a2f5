/*
 * Runs the frame's screen capture commands on a real X display and checks the bitmap files they
 * leave in the workspace. A fixed clock makes the file names predictable, and a fake GUI service
 * records each file that would be opened, which the tests wait for as the sign that a capture is
 * finished. Pictures are then checked byte by byte, against their inverse or against pixels read
 * directly from the X server. The last test uses the same fixture for commands that depend on the
 * web client's windows.
 */
#include "MainFrame.h"

#include "FrameCommandTable.h"
#include "ScreenCaptureFile.h"
#include "StatusWindows.h"
#include "SportProjMgr.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/FakeWebService.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/UiPump.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <wx/simplebook.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using testenv::pumpUntil;

namespace
{
// 2024-03-05 08:07:09 UTC.
const std::time_t kCaptureTime = 1709626029;

class FrameCaptureTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // Set before a test creates the frame; every capture in a test then falls in the same
        // second.
        m_program.frame.clock = [] { return kCaptureTime; };
        m_pGuiScope = std::make_unique<testenv::CScopedGuiServices>(m_gui);
    }
    void TearDown() override
    {
        // The frame fixture is taken down while the recording services are still installed; only
        // then are the earlier ones put back.
        FrameFixture::TearDown();
        m_pGuiScope.reset();
    }
    size_t openedCount() { return m_gui.opened().size(); }
    std::vector<std::string> opened()
    {
        std::vector<std::string> paths;
        for (const CString& path : m_gui.opened())
            paths.push_back(plat::wideToUtf8(path.str()));
        return paths;
    }
    // Handled synchronously; the result tells whether a handler took the event, not whether the
    // command had an effect.
    bool sendCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_pFrame);
        return m_pFrame->ProcessWindowEvent(event);
    }

    // Files are recorded instead of opened.
    testenv::FakeGuiServices m_gui;
    // Declared after m_gui, so it is destroyed first and never outlasts the services it installed.
    std::unique_ptr<testenv::CScopedGuiServices> m_pGuiScope;
};

// A file that cannot be opened gives an empty vector, which the callers' size checks turn into a
// failure.
std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first: 54, 0, 0, 0 gives 54. There is no bounds check, so the caller
// must make sure that at + 3 is inside the data.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is made unsigned before the shift, as a value of 128 or more would not fit a
    // signed int when shifted by 24.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// How many pixels of a 24-bit bottom-up picture differ from what the X server shows now in the
// client area of window, read by the server itself.
size_t pixelsNotOnScreen(const std::vector<uint8_t>& bmp, wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    // The size test comes first because le32 needs the header bytes. Any failure counts every
    // pixel as differing, so it cannot pass for a match.
    if (bmp.size() < 54 || static_cast<int>(le32(bmp, 18)) != size.x || static_cast<int>(le32(bmp, 22)) != size.y)
        return static_cast<size_t>(size.x) * size.y;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return static_cast<size_t>(size.x) * size.y;
    XImage* screen = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.x, size.y, AllPlanes,
                               ZPixmap);
    size_t differing = screen ? 0 : static_cast<size_t>(size.x) * size.y;
    const size_t offset = le32(bmp, 10);
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // 16.
    const size_t row = (static_cast<size_t>(size.x) * 3 + 3) / 4 * 4;
    for (int y = 0; screen && y < size.y; ++y)
    {
        for (int x = 0; x < size.x; ++x)
        {
            const unsigned long shown = XGetPixel(screen, x, y);
            // The file stores the bottom row first, so with a height of 10 screen row 0 is found
            // at stored row 9.
            const size_t at = offset + static_cast<size_t>(size.y - 1 - y) * row + static_cast<size_t>(x) * 3;
            // The bitmap holds blue, green, red, which are compared with the low, middle and high
            // byte of the screen's pixel value.
            if (at + 2 >= bmp.size() || bmp[at] != (shown & 0xff) || bmp[at + 1] != ((shown >> 8) & 0xff) ||
                bmp[at + 2] != ((shown >> 16) & 0xff))
                ++differing;
        }
    }
    if (screen)
        XDestroyImage(screen);
    XCloseDisplay(display);
    return differing;
}
} // namespace

TEST_F(FrameCaptureTest, CapturesTheShownPageIntoTheWorkspaceAndInverts)
{
    ASSERT_TRUE(createFrame());
    m_pFrame->lapMainPage().selectPage(kPageAnalysis); // a dark page of one colour
    m_pFrame->Raise();
    // Lets the page be laid out and painted before its size is read and the screen is captured.
    testenv::pumpFor(std::chrono::milliseconds(100));
    const wxSize size = m_pFrame->lapMainPage().page(kPageAnalysis)->GetClientSize();

    // The status line tells where each picture went.
    struct StatusText : statusLabel_V
    {
        void setText(const CString& t) override { text = t; }
        void show(bool visible) override { shown = visible; }
        CString text;
        bool shown = false;
    } status;
    statusLabel_V* panelStatus = CSportProjMgr::getInstance()->m_pStatusLabel;
    CSportProjMgr::getInstance()->m_pStatusLabel = &status;
    // Puts the panel's label back on every way out, including a failed ASSERT. Being declared
    // after status, it runs before status is destroyed, so the singleton is not left with a
    // dangling pointer.
    struct Restore
    {
        statusLabel_V* label;
        ~Restore() { CSportProjMgr::getInstance()->m_pStatusLabel = label; }
    } restore{panelStatus};

    ASSERT_TRUE(sendCommand(kCmdScreenCapture));
    // The file is handed over for opening through the event loop, so the test has to pump events
    // until it arrives.
    ASSERT_TRUE(pumpUntil([&] { return openedCount() == 1; }));
    EXPECT_TRUE(status.shown);
    EXPECT_NE(status.text.str().find(plat::utf8ToWide(m_workspace + "/202435879.bmp")), std::wstring::npos)
        << plat::wideToUtf8(status.text.str());
    ASSERT_TRUE(sendCommand(kCmdScreenCaptureInverse));
    ASSERT_TRUE(pumpUntil([&] { return openedCount() == 2; }));
    // The name joins the date and time without leading zeros: 2024, 3, 5, 8, 7, 9 gives 202435879.
    // The second capture in the same second gets _2.
    const std::string plainPath = m_workspace + "/202435879.bmp";
    const std::string inversePath = m_workspace + "/202435879_2.bmp";
    EXPECT_EQ(opened(), (std::vector<std::string>{plainPath, inversePath}));

    const std::vector<uint8_t> plain = readBytes(plainPath);
    const std::vector<uint8_t> inverse = readBytes(inversePath);
    ASSERT_GE(plain.size(), 54u);
    EXPECT_EQ(plain[0], 'B');
    EXPECT_EQ(plain[1], 'M');
    EXPECT_EQ(le32(plain, 2), plain.size());
    EXPECT_EQ(static_cast<int>(le32(plain, 18)), size.x);
    EXPECT_EQ(static_cast<int>(le32(plain, 22)), size.y);
    // Equal sizes let the same offsets be used in both files below.
    ASSERT_EQ(plain.size(), inverse.size());
    // The corner of the analysis page is its colour, 28 in each channel; inverted 227.
    const size_t offset = le32(plain, 10);
    // The first stored pixel is the lower left corner; 255 - 28 = 227 in each channel.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plain[offset + i], 28) << i;
        EXPECT_EQ(inverse[offset + i], 227) << i;
    }
    const size_t row = (static_cast<size_t>(size.x) * 3 + 3) / 4 * 4;
    size_t mismatches = 0;
    for (int y = 0; y < size.y; ++y)
    {
        // Stops at the last colour byte of the row, leaving out the padding, which carries no
        // picture.
        for (int i = 0; i < size.x * 3; ++i)
        {
            const size_t at = offset + y * row + i;
            if (inverse[at] != 255 - plain[at])
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// The screen changes between two captures (another page is shown): the second one shows it as it
// is then, not as the first one found it.
TEST_F(FrameCaptureTest, EachCaptureTakesTheScreenAsItIsThen)
{
    ASSERT_TRUE(createFrame());
    m_pFrame->Raise();
    const std::string pictures[] = {m_workspace + "/202435879.bmp", m_workspace + "/202435879_2.bmp"};
    size_t taken = 0;
    for (const int page : {kPageAnalysis, kPageBeacon})
    {
        SCOPED_TRACE(page);
        m_pFrame->lapMainPage().selectPage(page);
        ASSERT_TRUE(sendCommand(kCmdScreenCapture));
        ASSERT_TRUE(pumpUntil([&] { return openedCount() == taken + 1; }));
        // Compared while the captured page is still on screen, before the next round selects
        // another one.
        EXPECT_EQ(pixelsNotOnScreen(readBytes(pictures[taken]), *m_pFrame->lapMainPage().page(page)), 0u);
        ++taken;
    }
}

TEST_F(FrameCaptureTest, DeveloperOptionsKeyRunsTheClientsDialogOnlyWhenTheClientHasIt)
{
    testenv::FakeWebService web;
    web.m_bWindows = false;
    m_program.frame.webService = &web;
    ASSERT_TRUE(createFrame());
    // Without the windows, the key and the commands that open them do nothing and are disabled.
    ASSERT_TRUE(sendCommand(kCmdDebugDumpHotKey));
    EXPECT_EQ(web.m_nDevOptionDialogs, 0);
    for (int id : {kCmdDebugDumpHotKey, kCmdLogin, kCmdNews})
        EXPECT_FALSE(commandEnabled(id)) << id;

    // Changed while the frame is alive: the enabled state follows the client's present answer, not
    // one kept from creation.
    web.m_bWindows = true;
    for (int id : {kCmdDebugDumpHotKey, kCmdLogin, kCmdNews})
        EXPECT_TRUE(commandEnabled(id)) << id;
    ASSERT_TRUE(sendCommand(kCmdDebugDumpHotKey));
    EXPECT_EQ(web.m_nDevOptionDialogs, 1);
    // The frame was given a pointer to web, a local of this test, so it must go before web does
    // and cannot wait for TearDown.
    destroyFrame();
}
