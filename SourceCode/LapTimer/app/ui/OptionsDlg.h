#pragma once
// The "Options" dialog the frame's options command runs: distance unit, coordinate format,
// display language, the receiver import's track-separation interval, the G-value trail of the
// replay and the workspace folder. OK stores them, journals the tool options, tells the program
// (318, 317, and 302 when the language changed) and switches the language at once; a new
// workspace restarts the program. The AGPS and firmware check boxes and the map-engine radios
// store at once, whatever ends the dialog.

#include "NoticeSubscription.h"
#include "Platform/WinTypes.h"

#include <wx/dialog.h>

#include <functional>

class CMainFrame;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class COptionsDlg : public wxDialog
{
public:
    enum ControlId_E
    {
        kIdUnitBox = 1141,
        kIdUnitLabel = 1142,
        kIdUnit = 1138,
        kIdLatLongLabel = 1143,
        kIdDms = 1139,
        kIdDegrees = 1140,
        kIdLanguageBox = 1230,
        kIdLanguageLabel = 1231,
        kIdLanguage = 1232,
        kIdTrackBox = 1147,
        kIdSeparateLabel = 1176,
        kIdSeparate = 1175,
        kIdMinutes = 1177,
        kIdReplayBox = 1506,
        kIdGForceLabel = 1508,
        kIdGForceTime = 1411,
        kIdSeconds = 1507,
        kIdAutoAgps = 1320,
        kIdAutoFirmware = 1586,
        kIdEngineLabel = 1373,
        kIdChrome = 1374,
        kIdExplorer = 1375,
        kIdWorkspaceLabel = 1350,
        kIdWorkspace = 1349,
        kIdBrowse = 1265,
        kIdSeparator = 1002,
    };

    // What ending the program for a new workspace does; tests put their own in place. An empty
    // member takes the program's: restartApplication, and closing the main window.
    struct Hooks_S
    {
        std::function<bool()> restart;
        std::function<void()> quit;
    };
    static Hooks_S& hooks();

    // `frame` may be null (no frame to ask or reset).
    explicit COptionsDlg(wxWindow* parent, CMainFrame* frame = nullptr);
    ~COptionsDlg() override;

    // Captions in the current display language; the unit list refilled with the stored unit.
    void updateTexts();
    void showLatLongUnit();
    void showMapEngine();
    void OnBnClickedOk();

    int distanceUnit() const { return m_nDistanceUnit; }
    int latLongUnit() const { return m_nLatLongUnit; }
    WORD chosenLanguage() const { return m_nChosenLanguage; }
    int notifyId() const { return m_notices.id(); }

private:
    void initDialog();
    void onUnitChanged();
    void onLanguageChanged();
    void onSeparateChanged();
    void onBrowse();
    void onLatLong(int format);
    void onEngine(int engine);
    // False (with a message) when the new workspace cannot be used now.
    bool workspaceUsable(const wxString& folder);

    CMainFrame* m_pFrame;
    int m_nDistanceUnit = 0;
    int m_nLatLongUnit = 0;
    int m_nMapEngine = 0;
    WORD m_nOpeningLanguage = 0;
    WORD m_nChosenLanguage = 0;
    // Only a sender id for the dialog's own broadcasts.
    CNoticeSubscription m_notices{[](const CNotice&) {}};

    wxStaticBox* m_pUnitBox = nullptr;
    wxStaticText* m_pUnitLabel = nullptr;
    wxChoice* m_pUnit = nullptr;
    wxStaticText* m_pLatLongLabel = nullptr;
    wxRadioButton* m_pDms = nullptr;
    wxRadioButton* m_pDegrees = nullptr;
    wxStaticBox* m_pLanguageBox = nullptr;
    wxStaticText* m_pLanguageLabel = nullptr;
    wxChoice* m_pLanguage = nullptr;
    wxStaticBox* m_pTrackBox = nullptr;
    wxStaticText* m_pSeparateLabel = nullptr;
    wxTextCtrl* m_pSeparate = nullptr;
    wxStaticText* m_pMinutes = nullptr;
    wxStaticBox* m_pReplayBox = nullptr;
    wxStaticText* m_pGForceLabel = nullptr;
    wxTextCtrl* m_pGForceTime = nullptr;
    wxStaticText* m_pSeconds = nullptr;
    wxCheckBox* m_pAutoAgps = nullptr;
    wxCheckBox* m_pAutoFirmware = nullptr;
    wxStaticText* m_pEngineLabel = nullptr;
    wxRadioButton* m_pChrome = nullptr;
    wxRadioButton* m_pExplorer = nullptr;
    wxStaticText* m_pWorkspaceLabel = nullptr;
    wxTextCtrl* m_pWorkspace = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxButton* m_pOk = nullptr;
    wxButton* m_pCancel = nullptr;
};
