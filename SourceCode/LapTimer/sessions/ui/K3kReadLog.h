#pragma once
// Picks, from one race type's folder of a lap timer's storage, the runs to delete: a type
// combo and a check-box list whose header box ticks every row. The dialog only returns the
// chosen .BIN paths; the clear command asks and deletes.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxStaticText;

// The run list: a header box over the rows of one folder.
class CGridBinFileList
{
public:
    CGridBinFileList(wxWindow* parent, std::vector<CString>* fileList);
    // Rebuilds the rows from the folder (empty: none).
    void refill();
    void enable(bool enable);

    CString m_strFolder;
    std::vector<CString>* m_pFileList;
    bool m_bCheckAll = false;
    wxCheckBox* m_pHeaderCheck = nullptr;
    wxCheckListBox* m_pRows = nullptr;
};

class CK3kReadLog : public wxDialog
{
public:
    enum
    {
        IDC_LABEL = 1585,
        IDC_TYPE = 1443,
        IDC_GRID = 1418,
        IDC_HEADER_CHECK = 1419,
    };

    CK3kReadLog(int deviceType, wxWindow* parent);
    int ShowModal() override;

    int m_nDeviceType;
    CString m_strSessionFolder;
    std::vector<CString> m_fileList;
    std::vector<CString>* m_pResult = nullptr;

    // As the user works the dialog.
    wxChoice* typeCombo() const { return m_pType; }
    wxStaticText* label() const { return m_pLabel; }
    CGridBinFileList& grid() { return *m_pGrid; }
    void chooseType(int position);
    void clickHeader(bool checked);
    void clickOk();

private:
    void onInitDialog();
    void onTypeChanged();

    wxStaticText* m_pLabel = nullptr;
    wxChoice* m_pType = nullptr;
    std::unique_ptr<CGridBinFileList> m_pGrid;
};
