#pragma once
// The lap-information report without its window: on top of the shared snapshot it reads the
// theoretical and rolling best and the sector and split ranges of the lap-analysis model, builds
// the page text and runs the commands the page sends back. The wx page (CLapInfoWeb) shows the
// text and hands the commands in; what a command needs of the GUI comes through the hooks.

#include "ReportPage.h"

struct LapInfoHooks_S
{
    // The reference lap dialog, preset with the current reference; true on OK with the choice.
    std::function<bool(SessList_S* session, int& refSessId, int& refLapId)> chooseReferenceLap;
    // The top bar's view toggles switch from the analysis to the map.
    std::function<void()> selectMapButton;
};

class CLapInfoPage : public CReportPage
{
public:
    CLapInfoPage() = default;

    CString buildPage() override;

    // Fragments of the page, in page order.
    CString buildHeader();
    CString buildLapTable();
    CString buildSectorTable();
    CString buildSplitTable();
    CString buildPointSpeedTable();

    LapInfoHooks_S hooks;

    int refSessId() const { return m_nRefSessId; }
    int refLapId() const { return m_nRefLapId; }

protected:
    int unitOf(const SessList_S* session) const override;
    void readModel(const CLapAnalysisData& analysis) override;
    void runCommand(const std::vector<CString>& tokens) override;

private:
    struct ComparedLap_S
    {
        int slot;  // 0 the session, 1 and 2 the comparison sessions
        int index; // within its session's arrays
        const LapRecord_S* lap;
    };

    std::vector<ComparedLap_S> comparedLaps() const;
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

    double m_dTheoryTime = 0.0;
    const double* m_pBestSectors = nullptr;
    double m_dRollingTime = 0.0;
    const double* m_pRollingSectors = nullptr;
    const double* m_pSectorExtremes = nullptr;
    const double* m_pSplitExtremes = nullptr;
    const double* m_pSplitSpeedExtremes = nullptr;
};

// Marks the laps shorter than `seconds` as ignored in the session's analysis and in its
// comparison analyses, stores the minimum in the row and refreshes the best-lap summaries of
// the session and the comparison summaries. Sends nothing; a minimum or best lap the session list
// did not take is said to the user.
void applyMinLapTime(SessList_S* row, int seconds);
