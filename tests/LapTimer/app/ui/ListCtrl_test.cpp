#include "ListCtrlExtension.h"
#include "ListCtrlLight.h"
#include "ScreenCopy.h"
#include "WiFiListCtrl.h"
#include "WiFiSessListCtrl.h"

#include "support/Poll.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <set>
#include <tuple>

namespace
{
// A shown frame holding one list of the given kind with two columns.
template <class List> struct ListWindow
{
    wxFrame* frame;
    List* list;

    explicit ListWindow(long style = 0)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(700, 300));
        list = new List(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        list->InsertColumn(0, "A header much wider than its cells");
        list->InsertColumn(1, "H");
        frame->Show();
        frame->Layout();
    }
    ~ListWindow() { frame->Destroy(); }

    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
        {
            list->InsertItem(i, "x");
            list->SetItem(i, 1, "A cell much wider than its header, WWWW");
        }
    }
};

// The list as it is on the screen once it shows what `shows` looks for: the list lays its rows
// out again when idle and the toolkit paints on its own frame clock, so the screen is read again
// until it shows it (or the bound passes, and the test's checks say what it showed instead).
wxImage captureWhen(wxWindow* window, const std::function<bool(const wxImage&)>& shows)
{
    window->Refresh();
    window->Update();
    wxImage image;
    testenv::pollUntil(
        [&] {
            wxYield();
            wxTheApp->ProcessIdle();
            const wxRect r = window->GetScreenRect();
            wxBitmap bitmap(r.width, r.height, 24);
            // As the program's screen capture reads it: a plain read may give an earlier test's screen.
            if (!copyScreenArea(r, bitmap))
                return false;
            image = bitmap.ConvertToImage();
            return shows(image);
        },
        std::chrono::seconds(10));
    return image;
}

// The colours down a column of pixels, each run once, top to bottom.
std::vector<wxColour> runsDown(const wxImage& image, int x)
{
    std::vector<wxColour> runs;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        if (runs.empty() || runs.back() != c)
            runs.push_back(c);
    }
    return runs;
}

int textWidth(wxWindow* window, const wxString& text)
{
    return window->GetTextExtent(text).x;
}

TEST(ListCtrl, RowAndTextColoursOfEachKind)
{
    ListWindow<CListCtrlLight> light;
    ListWindow<CWiFiListCtrl> wifi;
    ListWindow<CWiFiSessListCtrl> sessions;
    ListWindow<CListCtrlExtension> trace;
    for (long row : {0L, 1L, 2L, 3L})
    {
        const bool odd = row % 2;
        EXPECT_EQ(light.list->rowBackground(row), odd ? wxColour(221, 221, 221) : wxColour(238, 238, 238));
        EXPECT_EQ(wifi.list->rowBackground(row), odd ? wxColour(250, 250, 250) : wxColour(220, 220, 220));
        EXPECT_EQ(sessions.list->rowBackground(row), wifi.list->rowBackground(row));
        EXPECT_EQ(trace.list->rowBackground(row), wxColour(0, 0, 0));
        EXPECT_FALSE(light.list->cellTextColour(row, 1).IsOk()) << "default text";
    }
    const wxColour traceText[] = {wxColour(255, 255, 255), wxColour(131, 247, 69),  wxColour(0, 180, 235),
                                  wxColour(251, 51, 219),  wxColour(255, 255, 255), wxColour(255, 255, 255)};
    for (long column = 0; column < 6; ++column)
        EXPECT_EQ(trace.list->cellTextColour(2, column), traceText[column]) << column;
}

TEST(ListCtrl, PaintsRowsByTheirPosition)
{
    ListWindow<CListCtrlLight> light;
    light.fill(3);
    light.list->autoSizeColumns();
    // The right end of the first column holds no text: the row's background only.
    const int x = light.list->GetColumnWidth(0) - 6;
    const auto rowsAt = [x](const wxImage& image) {
        std::vector<wxColour> rows;
        if (x >= image.GetWidth())
            return rows;
        for (const wxColour& c : runsDown(image, x))
        {
            if (c == wxColour(238, 238, 238) || c == wxColour(221, 221, 221))
                rows.push_back(c);
        }
        return rows;
    };
    const std::vector<wxColour> expected{wxColour(238, 238, 238), wxColour(221, 221, 221), wxColour(238, 238, 238)};
    const wxImage image = captureWhen(light.list, [&](const wxImage& shown) { return rowsAt(shown) == expected; });
    ASSERT_LT(x, image.GetWidth());
    EXPECT_EQ(rowsAt(image), expected);
}

TEST(ListCtrl, TheTraceTablePaintsWhiteTextOnBlack)
{
    ListWindow<CListCtrlExtension> trace;
    for (int c = 2; c < 5; ++c)
        trace.list->InsertColumn(c, wxString::Format("C%d", c));
    trace.list->InsertItem(0, "WWWWWW");
    for (int c = 1; c < 5; ++c)
        trace.list->SetItem(0, c, "WWWWWW");
    trace.list->autoSizeColumns();
    // Inside each column: black row background, and the column's text colour on the same lines.
    const wxColour expected[] = {wxColour(255, 255, 255), wxColour(131, 247, 69), wxColour(0, 180, 235),
                                 wxColour(251, 51, 219), wxColour(255, 255, 255)};
    const auto shownIn = [&](const wxImage& image, int c) {
        int left = 0;
        for (int before = 0; before < c; ++before)
            left += trace.list->GetColumnWidth(before);
        const int width = trace.list->GetColumnWidth(c);
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            bool black = false;
            bool text = false;
            for (int x = left + 1; x < left + width - 1 && x < image.GetWidth(); ++x)
            {
                const wxColour px(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
                black = black || px == *wxBLACK;
                text = text || px == expected[c];
            }
            if (black && text)
                return true;
        }
        return false;
    };
    // Columns 1 to 3 are left out: the toolkit's list paints a row's cells in one text colour.
    const wxImage image =
        captureWhen(trace.list, [&](const wxImage& shown) { return shownIn(shown, 0) && shownIn(shown, 4); });
    for (int c : {0, 4})
        EXPECT_TRUE(shownIn(image, c)) << "column " << c;
}

TEST(ListCtrl, AutoSizeTakesTheWiderOfHeaderAndCellsAndWiFiAddsFifteenToTheFirst)
{
    ListWindow<CListCtrlLight> light;
    ListWindow<CWiFiListCtrl> wifi;
    ListWindow<CWiFiSessListCtrl> sessions;
    light.fill(2);
    wifi.fill(2);
    sessions.fill(2);
    light.list->autoSizeColumns();
    wifi.list->autoSizeColumns();
    sessions.list->autoSizeColumns();

    // Column 0: the header wins; column 1: the cells win.
    const int header0 = textWidth(light.list, "A header much wider than its cells");
    const int cell1 = textWidth(light.list, "A cell much wider than its header, WWWW");
    EXPECT_GE(light.list->GetColumnWidth(0), header0);
    EXPECT_LT(light.list->GetColumnWidth(0), header0 + 40);
    EXPECT_GE(light.list->GetColumnWidth(1), cell1);
    EXPECT_LT(light.list->GetColumnWidth(1), cell1 + 40);

    EXPECT_EQ(wifi.list->GetColumnWidth(0), light.list->GetColumnWidth(0) + 15);
    EXPECT_EQ(wifi.list->GetColumnWidth(1), light.list->GetColumnWidth(1));
    EXPECT_EQ(sessions.list->GetColumnWidth(0), wifi.list->GetColumnWidth(0));
}

TEST(ListCtrl, AutoSizeLeavesAListWithoutHeaderAlone)
{
    ListWindow<CWiFiListCtrl> plain(wxLC_NO_HEADER);
    plain.fill(2);
    plain.list->SetColumnWidth(0, 33);
    plain.list->SetColumnWidth(1, 44);
    plain.list->autoSizeColumns();
    EXPECT_EQ(plain.list->GetColumnWidth(0), 33);
    EXPECT_EQ(plain.list->GetColumnWidth(1), 44);
}
} // namespace
