#pragma once
// The "Record Table" page of the lap main page: the session list grid, the current session's
// racer and note (edited in place), a search box applied every 500 ms when its text changed, and
// the Upload, Export and Remove commands over the selected sessions.

#include "BrowserServices.h"

#include "LapPage.h"
#include "NoticeSubscription.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>
#include <wx/timer.h>

class CRacingEdit;
class CRecordListGrid;
class CSessListDb;
class wxButton;
class wxStaticText;
class wxTextCtrl;
struct SessList_S;

class CDlgRecordList : public wxPanel, public lapPage_V
{
public:
    enum ControlId_E
    {
        kIdGrid = 1418,
        kIdRacerLabel = 1681,
        kIdRacer = 1682,
        kIdNoteLabel = 1683,
        kIdNote = 1411,
        kIdPicture = 1539,
        kIdSearch = 1540,
        kIdHint = 1594,
        kIdUpload = 1266,
        kIdExport = 1265,
        kIdRemove = 1390,
        kSearchTimerId = 1,
    };

    CDlgRecordList(wxWindow* parent, browserFrame_V& frame, const wxString& name = "Record Table");
    ~CDlgRecordList() override;

    // lapPage_V: frame messages 1124 and 1125, and the layout kept before another page shows.
    void reloadRecords() override;
    void reloadCurrentSession() override { reloadRecords(); }
    void saveGridLayout() override { saveGridState(); }
    void saveGridState();

    void updateUploadButton();
    void OnBnClickedBtnUploadSession();
    void OnBnClickedBtnExportSession();
    void OnBnClickedBtnRemoveSession();
    void OnTimer();
    void OnEnSetfocusEditNote();
    void showCurrentSession();
    void loadTexts();

    CRecordListGrid* grid() const { return m_pGrid; }
    CRacingEdit* racerEdit() const { return m_pRacer; }
    CRacingEdit* noteEdit() const { return m_pNote; }
    wxTextCtrl* searchEdit() const { return m_pSearch; }
    wxButton* uploadButton() const { return m_pUpload; }
    wxButton* exportButton() const { return m_pExport; }
    wxButton* removeButton() const { return m_pRemove; }
    int notifyId() const { return m_notices.id(); }

private:
    void onNotice(const CNotice& notice);

    browserFrame_V& m_frame;
    CRecordListGrid* m_pGrid = nullptr;
    wxButton* m_pUpload = nullptr;
    wxButton* m_pExport = nullptr;
    wxButton* m_pRemove = nullptr;
    wxStaticText* m_pRacerLabel = nullptr;
    CRacingEdit* m_pRacer = nullptr;
    wxStaticText* m_pNoteLabel = nullptr;
    CRacingEdit* m_pNote = nullptr;
    wxTextCtrl* m_pSearch = nullptr;
    wxStaticText* m_pHint = nullptr;
    CString m_strLastSearch;
    CSessListDb* m_pSessListDb;
    SessList_S* m_pCurSession = nullptr;
    wxTimer m_searchTimer;
    CNoticeSubscription m_notices;
};
