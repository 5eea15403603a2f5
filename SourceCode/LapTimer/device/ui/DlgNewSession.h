#pragma once
// The session chooser: the user ticks the sessions to import and gives each a racer and a
// note. Mode 0 lists a lap timer's session folder and copies the chosen logs (with their .DAT
// headers) into the workspace's read-log folder; mode 1 lists an unpacked session package from
// its summary files and returns the chosen numbers (it is the package import's chooser); mode
// 2 lists the files of a WiFi download and copies them like mode 0. The result is three
// parallel lists owned by the caller and a race type.

#include "SessionChooser.h"
#include "SessionChooserModel.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <vector>

class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxScrolledWindow;
class wxStaticText;
class wxTextCtrl;

class CDlgNewSession : public wxDialog, public sessionChooser_V
{
public:
    enum
    {
        IDC_TYPE = 1443,
        IDC_ALL = 1320,
        IDC_SCROLL = 1713,
        IDC_TYPE_LABEL = 1712,
        IDC_SAVE = 1714,
        IDC_ROW_CHECK = 5000,
        IDC_ROW_RACER = 6000,
        IDC_ROW_NOTE = 7000,
        IDC_ROW_RACER_LABEL = 8000,
        IDC_ROW_NOTE_LABEL = 9000,
        IDC_WAIT = 9999,
        kRowsWithIds = 999,
    };

    // folder: the device's SESSION folder (mode 0), the unpacked package with a trailing '/'
    // (mode 1), empty (mode 2). kind (mode 2 only): 0 drag racing, 2 data log, else circuit.
    CDlgNewSession(const CString& folder, int mode, int kind, wxWindow* parent);

    // Builds the controls from the settings made after construction, then runs modally.
    int ShowModal() override;
    // The session-list race type of the chosen type; call once, after the modal run.
    int getRaceType() override;
    // sessionChooser_V: the package mode over this dialog.
    bool choosePackageSessions(const CString& folder, const CString& packagePath, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override;

    int m_nMode;
    int m_nDeviceType = -1;
    CString m_strDefaultRacer;
    const std::vector<CString>* m_pNameList = nullptr;
    const std::vector<CString>* m_pPathList = nullptr;
    int m_nType = 0;
    bool m_bAllowRoadbook = false;
    CString m_strPackagePath;
    CString m_strFolder;
    std::vector<CString>* m_pSelectedOut = nullptr;
    std::vector<CString>* m_pRacersOut = nullptr;
    std::vector<CString>* m_pNotesOut = nullptr;

    // The shown dialog as a test works it.
    wxChoice* typeCombo() const { return m_pType; }
    wxCheckBox* allBox() const { return m_pAll; }
    size_t rowCount() const { return m_rows.size(); }
    wxCheckBox* rowCheck(size_t i) const { return m_controls[i].check; }
    wxTextCtrl* racerEdit(size_t i)
    {
        makeRowFields(i);
        return m_controls[i].racer;
    }
    wxTextCtrl* noteEdit(size_t i)
    {
        makeRowFields(i);
        return m_controls[i].note;
    }
    // As the user's clicks: a row's box, "All", a type, OK.
    void clickRow(size_t i, bool checked);
    void clickAll(bool checked);
    void chooseType(int position);
    void clickSave();

private:
    struct RowControls_S
    {
        wxCheckBox* check = nullptr;
        wxFlexGridSizer* fields = nullptr;
        // Made when the row is first ticked: a device can list a thousand runs.
        wxStaticText* racerLabel = nullptr;
        wxTextCtrl* racer = nullptr;
        wxStaticText* noteLabel = nullptr;
        wxTextCtrl* note = nullptr;
    };

    void onInitDialog();
    void fillTypeCombo();
    void listSessions(int type);
    void createRowControls();
    void makeRowFields(size_t i);
    void showRowFields(size_t i, bool shown);
    void layoutRows();
    void onTypeChanged();
    void onCheckAll();
    void onSave();

    std::vector<ChooserRow_S> m_rows;
    std::vector<RowControls_S> m_controls;
    std::vector<CString> m_categoryNames;
    CString m_strRacerLabel;
    CString m_strNoteLabel;
    wxStaticText* m_pTypeLabel = nullptr;
    wxChoice* m_pType = nullptr;
    wxCheckBox* m_pAll = nullptr;
    wxScrolledWindow* m_pBand = nullptr;
    wxStaticText* m_pWait = nullptr;
    bool m_bInitialised = false;
};
