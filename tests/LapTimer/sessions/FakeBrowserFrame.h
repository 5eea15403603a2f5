#pragma once
// The main frame as the session browser's panels see it, for tests: it records what the panels
// asked of it and answers from its fields, and hands them its own browser services.

#include "BrowserServices.h"
#include "SessList.h"
#include "StorePath.h"

#include "Platform/Utf.h"
#include "support/Files.h"

#include <algorithm>
#include <set>
#include <vector>

namespace sessionstest
{
class FakeBrowserFrame : public browserFrame_V
{
public:
    void startSessionBatchCalc() override { ++batchStarts; }
    bool isSessionQueued(int id) override
    {
        return std::find(queued.begin(), queued.end(), id) != queued.end();
    }
    bool isBatchListEmpty() override { return queued.empty(); }
    void reCalculateSession(int id, bool) override { reanalysed.push_back(id); }
    void reCalculateAndRefresh(int id) override { refreshed.push_back(id); }
    void rebuildCompareInfos(const SessList_S* s) override
    {
        ++compareRebuilds;
        compareRebuilt.push_back(s ? s->id : 0);
    }
    void finishSessionBatchCalc() override { ++batchFinishes; }
    bool prepareUploadAnalysis(SessList_S* s) override
    {
        prepared.push_back(s->id);
        if (damaged.count(s->id))
            return false;
        testenv::writeFile(plat::wideToUtf8(uploadAnalysisPathOf(s->id).str()), "sana");
        return true;
    }
    int dbConvertState() override { return convertState; }
    int gridFontLevel() override { return fontLevel; }
    void setGridFontLevel(int level) override { fontLevel = level; }
    void postRefreshSessionGrid() override { ++gridRefreshPosts; }
    bool isNetworkAvailable() override { return network; }
    void exportSessions(const std::vector<CString>& ids) override { exported = ids; }
    void runNewsCommand() override { ++newsRuns; }
    void updateUserLabel() override { ++userLabelUpdates; }
    std::vector<CString> currentGateLines() override { return gateLines; }
    const BrowserServices_S& services() override { return browser; }

    static CString uploadAnalysisPathOf(int id)
    {
        CString path;
        path.Format(L"%s/upload_sana_%d.db", workspaceSessionsFolder(), id);
        return path;
    }

    // The dialogs and web work the panels open; empty ones count as Cancel.
    BrowserServices_S browser;
    bool network = true;
    int convertState = 0; // 1: the legacy conversion is still to run
    std::vector<CString> gateLines;
    int fontLevel = 0;
    int batchStarts = 0;
    int compareRebuilds = 0;
    std::vector<int> compareRebuilt;
    int batchFinishes = 0;
    int gridRefreshPosts = 0;
    int newsRuns = 0;
    int userLabelUpdates = 0;
    std::vector<int> queued;
    std::vector<int> reanalysed;
    std::vector<int> refreshed;
    std::vector<int> prepared;
    std::set<int> damaged; // sessions whose upload analysis refuses their damaged files
    std::vector<CString> exported;
};
} // namespace sessionstest
