// What the report windows share: each kind of report numbers its page files with its own
// counter, shared by every window of that kind, whatever the other kind renders in between.

#include "DragAnalysisWeb.h"
#include "LapInfoWeb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The number of the page file a render wrote, and that its name is the window's own.
int renderNumber(CReportWebWnd& web, const std::wstring& prefix)
{
    // Without a model the page is the bare frame; the window was never created, so it only writes.
    EXPECT_TRUE(web.UpdateContent(nullptr, nullptr));
    const std::wstring name = web.pageFile().str();
    const size_t slash = name.rfind(L'/');
    EXPECT_EQ(prefix, name.substr(slash + 1, prefix.size())) << name;
    return std::stoi(name.substr(name.size() - 5, 1));
}
} // namespace

TEST(ReportWebWndTest, EachReportKindCountsItsOwnPageFiles)
{
    CLapInfoWeb lapInfo;
    CLapInfoWeb secondLapInfo;
    CDragAnalysisWeb drag;
    std::vector<int> lapNumbers, dragNumbers;
    for (int i = 0; i < 6; ++i)
    {
        lapNumbers.push_back(renderNumber(i % 2 ? secondLapInfo : lapInfo, L"LapInfoTempFile"));
        dragNumbers.push_back(renderNumber(drag, L"DragAnalysisTempFile"));
    }
    // The counters are shared by the run's windows of a kind, so a cycle may start anywhere.
    for (size_t i = 1; i < lapNumbers.size(); ++i)
    {
        EXPECT_EQ((lapNumbers[i - 1] + 1) % 5, lapNumbers[i]) << i;
        EXPECT_EQ((dragNumbers[i - 1] + 1) % 5, dragNumbers[i]) << i;
    }
}
