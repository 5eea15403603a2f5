#pragma once
// The chart panel's small table of one set of texts: a label column and one value column per
// chosen lap in the lap colours on black, without a header. The SECTOR instance offers "Play
// from here" on a right click, handing the clicked row to the panel.

#include "TraceTableRows.h"

#include <wx/panel.h>

#include <functional>
#include <vector>

class CListCtrlExtension;

class CDlgTraceTableList : public wxPanel
{
public:
    using RowCallback = void (*)(int row, void* user);
    enum
    {
        IDD = 864,
        IDC_LIST = 1676,
        CMD_PLAY_FROM_HERE = 1,
    };

    explicit CDlgTraceTableList(wxWindow* parent);

    void setTable(int lapCount, const std::vector<CString>& labels,
                  const std::vector<CString>* const* values);
    // The right click on the list: the row under the mouse, -1 over empty space.
    void onRightClick(int row);
    CListCtrlExtension* list() const { return m_pList; }

    // Set by the owner.
    RowCallback m_pfnRow = nullptr;
    void* m_pRowUser = nullptr;
    bool m_bMenuEnabled = false;
    // Chooses from the menu; the default pops it up at the mouse. Tests replace it.
    std::function<int()> m_menuChooser;

private:
    void rebuildList();
    void onSize(wxSizeEvent& e);

    CListCtrlExtension* m_pList;
    int m_nLapCount = 0;
    std::vector<CString> m_labels;
    std::vector<CString> m_values[3];
};
