#pragma once
// The lap-information report without its window: the snapshot of one render (session row,
// comparison summaries and the arrays of the lap-analysis model), the page text built from
// it, and the commands the page sends back. The wx page (CLapInfoWeb) shows the text and
// hands the commands in; what a command needs of the GUI comes through the hooks.

#include "CompareSessInfo.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CLapAnalysisData;
struct LapExtremes_S;

struct LapInfoHooks_S
{
    // The reference lap dialog, preset with the current reference; true on OK with the choice.
    std::function<bool(SessList_S* session, int& refSessId, int& refLapId)> chooseReferenceLap;
    // The top bar's view toggles switch from the analysis to the map.
    std::function<void()> selectMapButton;
};

class CLapInfoPage
{
public:
    static constexpr int kZoomMin = 70;
    static constexpr int kZoomMax = 130;
    static constexpr int kZoomStep = 10;

    CLapInfoPage() = default;

    // Takes over the session row and model (borrowed) and reads the model's arrays.
    void takeOver(SessList_S* session, CLapAnalysisData* analysis);
    // The whole document from the snapshot.
    CString buildPage();
    // The document with every ignored lap, whatever m_bHideIgnored says.
    CString exportHtml();

    // Change the zoom by one step; false at the limit (nothing to render then).
    bool zoomIn();
    bool zoomOut();
    int zoom() const { return m_nZoom; }

    // Runs the command a page navigation carries. False when the URL is no command at all (its
    // first ':'-separated token is not exactly "cmd"): the navigation is then not the page's.
    // A "cmd" URL that matches no command does nothing and still counts as handled.
    bool handleJsCommand(const CString& url);

    // Fragments of the page, in page order.
    CString buildHeader();
    CString buildLapTable();
    CString buildSectorTable();
    CString buildSplitTable();
    CString buildPointSpeedTable();

    LapInfoHooks_S hooks;
    bool m_bHideIgnored = false;

    SessList_S* session() const { return m_pSession; }
    CLapAnalysisData* analysis() const { return m_pAnalysis; }
    int refSessId() const { return m_nRefSessId; }
    int refLapId() const { return m_nRefLapId; }

private:
    struct ComparedLap_S
    {
        int slot;  // 0 the session, 1 and 2 the comparison sessions
        int index; // within its session's arrays
        const LapRecord_S* lap;
    };

    std::vector<ComparedLap_S> comparedLaps() const;
    int sessionIdOfSlot(int slot) const;
    int bestLapOfSlot(int slot) const;
    CString rowLabel(const ComparedLap_S& c) const;
    bool isReference(const ComparedLap_S& c) const;
    // The split or sector row k of a compared lap; null when its session holds no such row.
    const SplitRecord_S* rowOf(const ComparedLap_S& c, int k, bool sectors) const;
    CString tableOpening(const CString& title) const;
    CString lapTimeCell(const ComparedLap_S& c, const CString& valueClass) const;
    // One table of per-point cells: the sector (0), split (1) or point speed (2) table.
    CString buildPointTable(int kind);

    bool onCmdGoToMap(const std::vector<CString>& tokens);
    bool onCmdSetRefLap(const std::vector<CString>& tokens);
    bool onCmdSetMinLapTime(const std::vector<CString>& tokens);
    bool onCmdShowIgnoreLap(const std::vector<CString>& tokens);

    int m_nZoom = 100;
    SessList_S* m_pSession = nullptr;
    CompareSessInfo_S* m_pComp1Info = nullptr;
    CompareSessInfo_S* m_pComp2Info = nullptr;
    CLapAnalysisData* m_pAnalysis = nullptr;
    int m_nUnit = 0;
    CString m_strSpeedUnit = L"km/h";
    CString m_strDistUnit = L"m";
    int m_nRefSessId = 0;
    int m_nRefLapId = 0;
    int m_nSplitCount = 0;
    const LapRecord_S* m_pRefLap = nullptr;
    const LapRecord_S* m_pLaps[3] = {};
    int m_nLapCounts[3] = {};
    const SplitRecord_S* m_pSectors[3] = {};
    const SplitRecord_S* m_pSplits[3] = {};
    int m_nSplitRows[3] = {};
    double m_dTheoryTime = 0.0;
    const double* m_pBestSectors = nullptr;
    double m_dRollingTime = 0.0;
    const double* m_pRollingSectors = nullptr;
    const SplitRecord_S* m_pRefSectors = nullptr;
    const SplitRecord_S* m_pRefSplits = nullptr;
    const LapExtremes_S* m_pLapExtremes = nullptr;
    const double* m_pSectorExtremes = nullptr;
    const double* m_pSplitExtremes = nullptr;
    const double* m_pSplitSpeedExtremes = nullptr;
};

// Marks the laps shorter than `seconds` as ignored in the session's analysis and in its
// comparison analyses, stores the minimum in the row and refreshes the best-lap summaries of
// the session and the comparison summaries. Sends nothing.
void applyMinLapTime(SessList_S* row, int seconds);

// The tokens of a page URL split at ':', runs of ':' counting as one separator.
std::vector<CString> splitCommandTokens(const CString& url);

// The leading digits of a command token, as far as they go; 0 without any.
int commandTokenInt(const CString& token);

// "cmd:goToMap:<session>:<x>:<lap>" of either report page: the views show that lap on the map
// (306 {2, session, lap}) and the top bar switches to the map. False for any other command.
bool runGoToMapCommand(const std::vector<CString>& tokens, const std::function<void()>& selectMapButton);
