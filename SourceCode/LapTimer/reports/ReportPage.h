#pragma once
// What the report pages share without their windows: the snapshot of one render (session row,
// comparison summaries and the arrays of the lap-analysis model every page reads), the zoom,
// the export that shows every ignored lap, and the "cmd:" URLs the page sends back, which are
// split into tokens here and run by the page. The wx window (CReportWebWnd) shows the text and
// hands the URLs in.

#include "CompareSessInfo.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CLapAnalysisData;
struct LapExtremes_S;

class CReportPage
{
public:
    static constexpr int kZoomMin = 70;
    static constexpr int kZoomMax = 130;
    static constexpr int kZoomStep = 10;

    virtual ~CReportPage() = default;

    // Takes over the session row and model (borrowed) and reads the model's arrays.
    void takeOver(SessList_S* session, CLapAnalysisData* analysis);
    // The whole document from the snapshot.
    virtual CString buildPage() = 0;
    // The document with every ignored lap, whatever m_bHideIgnored says.
    CString exportHtml();

    // Change the zoom by one step; false at the limit (nothing to render then).
    bool zoomIn();
    bool zoomOut();
    int zoom() const { return m_nZoom; }

    // Runs the command a page navigation carries. False when the URL is no command at all (its
    // first ':'-separated token is not exactly "cmd"): the navigation is then not the page's.
    // A "cmd" URL that matches no command does nothing and still counts as handled, as does any
    // command while the page is not current.
    bool handleJsCommand(const CString& url);
    // The page holds a session and the model read for that very session. A page left behind by a
    // session change (its model let go, or its row refilled with the next session) is not, and
    // none of its commands may act: they would act on a session the page never showed.
    bool isCurrent() const;

    bool m_bHideIgnored = false;

    SessList_S* session() const { return m_pSession; }
    CLapAnalysisData* analysis() const { return m_pAnalysis; }

protected:
    CReportPage() = default;
    CReportPage(const CReportPage&) = default;
    CReportPage& operator=(const CReportPage&) = default;

    // The distance unit of a render: 0 metric, 1 imperial.
    virtual int unitOf(const SessList_S* session) const = 0;
    // Reads what only this page shows of the model, after the shared arrays.
    virtual void readModel(const CLapAnalysisData& analysis) = 0;
    // The command of a "cmd" URL's tokens; the first command that knows its name runs.
    virtual void runCommand(const std::vector<CString>& tokens) = 0;

    // The session of a slot: 0 the session, 1 and 2 the comparison sessions; 0 without one.
    int sessionIdOfSlot(int slot) const;
    // The body of a page whose session has no laps.
    static CString noLapsBody();
    // Texts of the tables: a language string, a value with two decimals, and a difference as
    // " (+1.00)", " (-1.00)" or nothing for an equal value.
    static CString lang(int id);
    static CString fixed2(double v);
    static CString signedDiff(double d);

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
    const SplitRecord_S* m_pRefSectors = nullptr;
    const SplitRecord_S* m_pRefSplits = nullptr;
    const LapExtremes_S* m_pLapExtremes = nullptr;
};

// The tokens of a page URL split at ':', runs of ':' counting as one separator.
std::vector<CString> splitCommandTokens(const CString& url);

// The leading digits of a command token, as far as they go; 0 without any.
int commandTokenInt(const CString& token);

// "cmd:goToMap:<session>:<x>:<lap>" of either report page: the views show that lap on the map
// (306 {2, session, lap}) and the top bar switches to the map. False for any other command.
bool runGoToMapCommand(const std::vector<CString>& tokens, const std::function<void()>& selectMapButton);
