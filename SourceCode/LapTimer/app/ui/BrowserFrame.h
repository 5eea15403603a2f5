#pragma once
// The main frame as the session browser's panels see it (browserFrame_V), and the browser
// services the web client provides. The panels' factories attach one frame view to each panel,
// which deletes it with itself; the services are installed once at start-up and the view hands
// the frame's set to its panel.

#include "BrowserServices.h"

#include <wx/clntdata.h>

#include <memory>

class CMainFrame;
class CSessionReanalysis;
struct ProgramServices_S;

class CBrowserFrame : public browserFrame_V, public wxClientData
{
public:
    explicit CBrowserFrame(CMainFrame& frame);
    ~CBrowserFrame() override;

    void startSessionBatchCalc() override;
    bool isSessionQueued(int sessId) override;
    bool isBatchListEmpty() override;
    void reCalculateSession(int sessId, bool batch) override;
    void reCalculateAndRefresh(int sessId) override;
    void rebuildCompareInfos(const SessList_S* session) override;
    CSessionFileDamage* fileDamage() override;
    void finishSessionBatchCalc() override;
    bool prepareUploadAnalysis(SessList_S* session) override;
    int dbConvertState() override;
    int gridFontLevel() override;
    void setGridFontLevel(int level) override;
    void postRefreshSessionGrid() override;
    bool isNetworkAvailable() override;
    bool sayIfNoService() override;
    void exportSessions(const std::vector<CString>& sessionIds) override;
    void runNewsCommand() override;
    void updateUserLabel() override;
    std::vector<CString> currentGateLines() override;
    CString dataFolder() override;
    const BrowserServices_S& services() override;

private:
    CSessionReanalysis& reanalysis();

    CMainFrame& m_frame;
};

// Fills the web part of `program.browser` that nothing has filled yet from the web client of the
// same set (program.frame.webService, read at each use, so `program` must outlive them).
void installWebBrowserServices(ProgramServices_S& program);
