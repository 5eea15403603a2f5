#pragma once
// The GPS module settings dialog: the shared settings view with OK (write and close), Cancel
// (nothing stored) and Apply (write and show again). The opener sets the connected flag and
// the record it read before running it modally.

#include <wx/dialog.h>

class CDeviceInfo;
class CGpsConfigView;

class CGPSConfigDlg : public wxDialog
{
public:
    enum
    {
        IDC_APPLY = 1299,
        IDC_LINE = 1079,
    };

    explicit CGPSConfigDlg(wxWindow* parent);

    bool m_bConnected = false;
    CDeviceInfo* m_pDeviceInfo = nullptr;

    CGpsConfigView* view() const { return m_pView; }

private:
    void onInitDialog(wxInitDialogEvent& event);
    void onOk(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);

    CGpsConfigView* m_pView = nullptr;
};
