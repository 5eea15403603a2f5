#pragma once
// "Chart setting": reference lines on or off, the x axis by time or distance, which curves (up to
// four rows) the chart shows and, per row, an automatic or a fixed y axis. The dialog edits its
// own copy of the caller's rows; only OK writes the options and hands the rows back.

#include "ChartChannels.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxStaticBoxSizer;
class wxTextCtrl;

class CDlgChartConfig : public wxDialog
{
public:
    enum
    {
        ID_REF_LINES = 1653,
        ID_TIME_BASE = 1691,
        ID_DIST_BASE = 1375,
        ID_ROW_CHECK = 1320,  // to 1323
        ID_ROW_CHOICE = 1443, // to 1446
        ID_ROW_BUTTON = 1707, // to 1710
        ID_AUTO = 1692,
        ID_MANUAL = 1693,
        ID_MAX = 1447,
        ID_MIN = 1448,
        ID_STEP = 1449,
    };
    static constexpr int kRows = 4;

    // rows: the caller's count records, rewritten on OK; maxGrid: most grid lines per axis.
    CDlgChartConfig(ChartRowCfg_S* rows, int count, int maxGrid, wxWindow* parent);

    // Control handlers, also driven by tests.
    void onRowTick(int row);   // 0-based
    void onRowButton(int row); // 0-based
    void onAuto();
    void onManual();
    void onEdit(int which); // 0 maximum, 1 minimum, 2 interval
    void onXAxis(bool timeBased);
    // Returns whether the dialog ended with OK.
    bool onOk();

    int openRow() const { return m_nOpenRow; }
    const ChartRowCfg_S& rowCopy(int row) const { return m_rows[row]; }
    wxCheckBox* rowCheck(int row) const { return m_pCheck[row]; }
    wxChoice* rowChoice(int row) const { return m_pChoice[row]; }
    wxButton* rowButton(int row) const { return m_pButton[row]; }
    wxTextCtrl* edit(int which) const { return m_pEdit[which]; }
    wxRadioButton* timeRadio() const { return m_pTime; }
    wxRadioButton* distRadio() const { return m_pDist; }
    wxCheckBox* refLines() const { return m_pRefLines; }

private:
    void fillChoice(int row, int item);
    void closePanel();
    int channelOfRow(int row) const;

    bool m_bDrag;
    ChartRowCfg_S* m_pCaller;
    int m_nCount;
    int m_nMaxGrid;
    ChartRowCfg_S m_rows[kRows];
    int m_nOpenRow = -1; // 0-based, -1 none
    wxCheckBox* m_pRefLines = nullptr;
    wxRadioButton* m_pTime = nullptr;
    wxRadioButton* m_pDist = nullptr;
    wxCheckBox* m_pCheck[kRows] = {};
    wxChoice* m_pChoice[kRows] = {};
    wxButton* m_pButton[kRows] = {};
    wxPanel* m_pAxisPanel = nullptr;
    wxRadioButton* m_pAuto = nullptr;
    wxRadioButton* m_pManual = nullptr;
    wxTextCtrl* m_pEdit[3] = {};
    wxStaticBoxSizer* m_pYBox = nullptr;
};
