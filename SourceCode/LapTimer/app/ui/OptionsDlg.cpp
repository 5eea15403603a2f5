/*
 * Builds and runs the options dialog: units, language, track separation, G-force trail time and
 * workspace folder. The constructor creates unlabelled controls, initDialog() fills them from the
 * stored settings, and only then are the handlers bound. Most handlers just keep the choice in a
 * member, and OnBnClickedOk() checks a new workspace first, then stores and announces the rest. A
 * new language is applied on the spot, while a new workspace needs a restart of the program, so
 * the dialog either ends together with it or stays open when the restart fails.
 */
#include "OptionsDlg.h"

#include "AppStartup.h"
#include "DebugLog.h"
#include "DlgBrowseFolder.h"
#include "LangString.h"
#include "MainFrame.h"
#include "OptionsSettings.h"
#include "RegistrySetting.h"
#include "Restart.h"
#include "SportProjMgr.h"
#include "ToolCmdObj.h"
#include "WriteFailure.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include "Platform/FormatW.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <cerrno>
#include <cstdint>
#include <cwchar>

namespace
{
// "The workspace folder %s cannot be created or written to (%s)."
const int kStrWorkspaceNotUsable = 2561;

CString textOf(const wxTextCtrl* edit)
{
    return CString(edit->GetValue().ToStdWstring());
}

// The edit's text as a decimal integer; 0 when it does not start with one.
int numberOf(const wxTextCtrl* edit)
{
    // Base 10 is fixed, so a leading zero does not mean octal: "010" gives 10. An empty field
    // gives 0.
    return static_cast<int>(std::wcstol(edit->GetValue().ToStdWstring().c_str(), nullptr, 10));
}

void trace(const wchar_t* line)
{
    writeDebugLog(line);
}
} // namespace

// One set shared by all instances of the dialog, created on the first call. A hook left empty
// makes OnBnClickedOk() take the real restart or quit path.
COptionsDlg::Hooks_S& COptionsDlg::hooks()
{
    static Hooks_S hooks;
    return hooks;
}

// The frame may be null: the uses of m_pFrame in this dialog check it first.
COptionsDlg::COptionsDlg(wxWindow* parent, CMainFrame* frame)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pFrame(frame)
{
    // Working copies of the settings. Unit, coordinate format and language change only here until
    // OK is pressed, so Cancel drops them just by closing.
    m_nDistanceUnit = CRegistrySetting::g_GetDistanceUnit();
    m_nLatLongUnit = CRegistrySetting::g_GetLatLongUnit();
    m_nMapEngine = CRegistrySetting::g_GetGoogleMapEngine();
    // This is the value as stored, not the language the list will show. OnBnClickedOk() compares
    // the two members to see whether the user chose another one.
    m_nOpeningLanguage = CRegistrySetting::g_GetDisplayLanguage();
    m_nChosenLanguage = m_nOpeningLanguage;
    auto* unitSizer =
        new wxStaticBoxSizer(new wxStaticBox(this, kIdUnitBox, wxEmptyString), wxVERTICAL);
    m_pUnitBox = unitSizer->GetStaticBox();
    m_pUnitLabel = new wxStaticText(m_pUnitBox, kIdUnitLabel, wxEmptyString);
    m_pUnit = new wxChoice(m_pUnitBox, kIdUnit);
    m_pLatLongLabel = new wxStaticText(m_pUnitBox, kIdLatLongLabel, wxEmptyString);
    // wxRB_GROUP starts a new radio group and the next button without the flag joins it, so these
    // two exclude each other. The browser pair further down does the same.
    m_pDms = new wxRadioButton(m_pUnitBox, kIdDms, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    m_pDegrees = new wxRadioButton(m_pUnitBox, kIdDegrees, wxEmptyString);
    auto* unitGrid = new wxFlexGridSizer(2, 8, 8);
    unitGrid->AddGrowableCol(1);
    unitGrid->Add(m_pUnitLabel, 0, wxALIGN_CENTER_VERTICAL);
    unitGrid->Add(m_pUnit, 0);
    unitGrid->Add(m_pLatLongLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(m_pDms, 0, wxRIGHT, 12);
    radios->Add(m_pDegrees);
    unitGrid->Add(radios);
    unitSizer->Add(unitGrid, 0, wxEXPAND | wxALL, 6);

    auto* langSizer =
        new wxStaticBoxSizer(new wxStaticBox(this, kIdLanguageBox, wxEmptyString), wxHORIZONTAL);
    m_pLanguageBox = langSizer->GetStaticBox();
    m_pLanguageLabel = new wxStaticText(m_pLanguageBox, kIdLanguageLabel, wxEmptyString);
    m_pLanguage = new wxChoice(m_pLanguageBox, kIdLanguage);
    langSizer->Add(m_pLanguageLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    langSizer->Add(m_pLanguage, 1, wxALL, 6);

    auto* trackSizer = new wxStaticBoxSizer(new wxStaticBox(this, kIdTrackBox, wxEmptyString), wxVERTICAL);
    m_pTrackBox = trackSizer->GetStaticBox();
    m_pSeparateLabel = new wxStaticText(m_pTrackBox, kIdSeparateLabel, wxEmptyString);
    // The validator lets only digits be typed, so no minus sign gets in; the lower limit is kept
    // by onSeparateChanged().
    m_pSeparate = new wxTextCtrl(m_pTrackBox, kIdSeparate, wxEmptyString, wxDefaultPosition, wxSize(60, -1),
                                 0, wxTextValidator(wxFILTER_DIGITS));
    m_pMinutes = new wxStaticText(m_pTrackBox, kIdMinutes, wxEmptyString);
    auto* separateRow = new wxBoxSizer(wxHORIZONTAL);
    separateRow->Add(m_pSeparateLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    separateRow->Add(m_pSeparate, 0, wxRIGHT, 6);
    separateRow->Add(m_pMinutes, 0, wxALIGN_CENTER_VERTICAL);
    trackSizer->Add(separateRow, 0, wxALL, 6);
    m_pAutoAgps = new wxCheckBox(m_pTrackBox, kIdAutoAgps, wxEmptyString);
    m_pAutoFirmware = new wxCheckBox(m_pTrackBox, kIdAutoFirmware, wxEmptyString);
    trackSizer->Add(m_pAutoAgps, 0, wxEXPAND | wxALL, 6);
    trackSizer->Add(m_pAutoFirmware, 0, wxEXPAND | wxALL, 6);
    m_pEngineLabel = new wxStaticText(m_pTrackBox, kIdEngineLabel, wxEmptyString);
    m_pChrome =
        new wxRadioButton(m_pTrackBox, kIdChrome, "Chrome", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pExplorer = new wxRadioButton(m_pTrackBox, kIdExplorer, "Internet Explorer");
    auto* engineRow = new wxBoxSizer(wxHORIZONTAL);
    engineRow->Add(m_pEngineLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    engineRow->Add(m_pChrome, 0, wxRIGHT, 6);
    engineRow->Add(m_pExplorer);
    trackSizer->Add(engineRow, 0, wxALL, 6);

    // The replay group's frame is hidden; its row is not.
    m_pReplayBox = new wxStaticBox(this, kIdReplayBox, wxEmptyString);
    // The controls of this row are children of the dialog, not of m_pReplayBox. Hiding a window
    // hides its children too, so as children of the box they would vanish with it.
    m_pGForceLabel = new wxStaticText(this, kIdGForceLabel, wxEmptyString);
    m_pGForceTime = new wxTextCtrl(this, kIdGForceTime, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0,
                                   wxTextValidator(wxFILTER_DIGITS));
    m_pSeconds = new wxStaticText(this, kIdSeconds, wxEmptyString);
    auto* replayRow = new wxBoxSizer(wxHORIZONTAL);
    replayRow->Add(m_pGForceLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    replayRow->Add(m_pGForceTime, 0, wxRIGHT, 6);
    replayRow->Add(m_pSeconds, 0, wxALIGN_CENTER_VERTICAL);

    m_pWorkspaceLabel = new wxStaticText(this, kIdWorkspaceLabel, wxEmptyString);
    m_pWorkspace = new wxTextCtrl(this, kIdWorkspace, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    m_pBrowse = new wxButton(this, kIdBrowse, "...", wxDefaultPosition, wxSize(32, -1));
    auto* workspaceRow = new wxBoxSizer(wxHORIZONTAL);
    workspaceRow->Add(m_pWorkspaceLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    workspaceRow->Add(m_pWorkspace, 1, wxRIGHT, 6);
    workspaceRow->Add(m_pBrowse);

    auto* line = new wxStaticLine(this, kIdSeparator);
    m_pOk = new wxButton(this, wxID_OK, wxEmptyString);
    m_pCancel = new wxButton(this, wxID_CANCEL, wxEmptyString);
    m_pOk->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_pOk, 0, wxRIGHT, 8);
    buttons->Add(m_pCancel);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(unitSizer, 0, wxEXPAND | wxALL, 8);
    top->Add(langSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(trackSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(m_pReplayBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(replayRow, 0, wxEXPAND | wxALL, 8);
    top->Add(workspaceRow, 0, wxEXPAND | wxALL, 8);
    top->AddStretchSpacer();
    top->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);

    // Runs before the Bind calls, so filling the controls cannot set off a handler.
    initDialog();
    // Fits the dialog to its content and makes that the minimum size. It has to follow
    // initDialog(), since the labels are empty until then and the size would come out too small.
    top->SetSizeHints(this);

    m_pUnit->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onUnitChanged(); });
    m_pDms->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onLatLong(0); });
    m_pDegrees->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onLatLong(1); });
    m_pLanguage->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onLanguageChanged(); });
    m_pSeparate->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onSeparateChanged(); });
    m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); });
    // Written to the settings at the click, without waiting for OK, so Cancel does not undo it.
    // The firmware box below works the same way.
    m_pAutoAgps->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        CRegistrySetting::g_SetAutoDownloadAGPS(m_pAutoAgps->GetValue());
    });
    m_pAutoFirmware->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        CRegistrySetting::g_SetAutoUpdateFW(m_pAutoFirmware->GetValue());
    });
    m_pChrome->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onEngine(0); });
    m_pExplorer->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onEngine(1); });
    // The event is not skipped, so the toolkit's own OK handling does not close the dialog:
    // OnBnClickedOk() decides whether it ends. Cancel has no handler here and keeps the standard
    // behaviour.
    m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); });
}

COptionsDlg::~COptionsDlg() = default;

// Fills the controls from the settings. The numbered trace lines mark the progress, so the last
// one in the log tells how far the opening got; number 7 appears only when the stored language is
// 0.
void COptionsDlg::initDialog()
{
    trace(L"COptionsDlg_OnInitDialog+++\n");
    // The browser choice is hidden but still created, because showMapEngine() and updateTexts()
    // reach these controls through their pointers. Hidden windows take no room in the sizer.
    m_pEngineLabel->Hide();
    m_pChrome->Hide();
    m_pExplorer->Hide();
    trace(L"COptionsDlg_OnInitDialog (1)\n");

    CString number;
    number.Format(L"%d", CRegistrySetting::g_GetSeparateTrackMinute());
    // ChangeValue() sets the text without sending wxEVT_TEXT, unlike SetValue().
    m_pSeparate->ChangeValue(wxString(number.GetString()));
    m_pReplayBox->Hide();
    m_pReplayBox->SetLabel(langText(729));
    m_pGForceLabel->SetLabel(langText(730));
    m_pSeconds->SetLabel(langText(369));
    number.Format(L"%d", CRegistrySetting::g_GetShowGForceTime());
    m_pGForceTime->ChangeValue(wxString(number.GetString()));
    trace(L"COptionsDlg_OnInitDialog (2)\n");

    m_pUnit->Append(langText(159));
    m_pUnit->Append(langText(160));
    // The row number is the unit's value: 0 selects the first row, 1 the second. A stored value
    // outside these two leaves the list without a selection.
    m_pUnit->SetSelection(m_nDistanceUnit == 0 || m_nDistanceUnit == 1 ? m_nDistanceUnit : wxNOT_FOUND);
    trace(L"COptionsDlg_OnInitDialog (3)\n");

    showLatLongUnit();
    trace(L"COptionsDlg_OnInitDialog (4)\n");
    showMapEngine();
    trace(L"COptionsDlg_OnInitDialog (5)\n");

    const WORD stored = CRegistrySetting::g_GetDisplayLanguage();
    trace(L"COptionsDlg_OnInitDialog (6)\n");
    if (stored == 0)
        trace(L"COptionsDlg_OnInitDialog (7)\n");
    // Used only to pick the row to show. m_nChosenLanguage keeps the stored value, so a user who
    // does not touch the list causes no language change on OK, even when the effective language
    // differs from the stored one.
    const WORD effective = optionsEffectiveLanguage(stored, getUserDefaultUiLanguage());
    trace(L"COptionsDlg_OnInitDialog (8)\n");

    size_t count = 0;
    const OptionLanguage_S* languages = optionLanguages(count);
    // The first row is shown when no entry matches the effective language.
    int selected = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The language number itself is kept in the item's data pointer, widened through
        // uintptr_t. It points at nothing and must not be dereferenced or freed;
        // onLanguageChanged() casts it back.
        m_pLanguage->Append(wxString(languages[i].text),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(languages[i].language)));
        if (languages[i].language == effective)
        {
            selected = static_cast<int>(i);
            trace(L"COptionsDlg_OnInitDialog (Got it)\n");
        }
    }
    m_pLanguage->SetSelection(selected);
    trace(L"COptionsDlg_OnInitDialog (9)\n");

    m_pWorkspace->ChangeValue(wxString(CRegistrySetting::g_GetWorkspaceLocation().GetString()));
    trace(L"COptionsDlg_OnInitDialog (10)\n");

    updateTexts();
    trace(L"COptionsDlg_OnInitDialog (11)\n");

    m_pAutoAgps->SetValue(CRegistrySetting::g_GetAutoDownloadAGPS());
    m_pAutoFirmware->SetValue(false);
    m_pAutoAgps->Hide();
    m_pAutoFirmware->Hide();
    trace(L"COptionsDlg_OnInitDialog (12)\n");
    trace(L"COptionsDlg_OnInitDialog---\n");
}

// Sets the labels in the current language. Called once on opening and again from OnBnClickedOk()
// after a language change, so a new label belongs here rather than in the constructor.
void COptionsDlg::updateTexts()
{
    SetTitle(langText(161));
    m_pUnitBox->SetLabel(langText(162));
    m_pUnitLabel->SetLabel(langText(163));
    m_pLatLongLabel->SetLabel(langText(164));
    m_pDms->SetLabel(langText(165));
    m_pDegrees->SetLabel(langText(166));
    m_pLanguageBox->SetLabel(langText(169));
    m_pLanguageLabel->SetLabel(langText(170));
    m_pTrackBox->SetLabel(langText(781));
    m_pSeparateLabel->SetLabel(langText(645));
    m_pMinutes->SetLabel(langText(61191));
    m_pReplayBox->SetLabel(langText(729));
    m_pGForceLabel->SetLabel(langText(730));
    m_pSeconds->SetLabel(langText(369));
    m_pAutoAgps->SetLabel(langText(779));
    m_pAutoFirmware->SetLabel(langText(797));
    m_pEngineLabel->SetLabel(_("Google Map Browser Engine:"));
    m_pWorkspaceLabel->SetLabel(langText(594));
    m_pOk->SetLabel(langText(90));
    m_pCancel->SetLabel(langText(91));

    // The list already holds its two rows when this runs; without Clear() they would appear twice.
    // Clearing also loses the selection, so it is set again below.
    m_pUnit->Clear();
    m_pUnit->Append(langText(159));
    m_pUnit->Append(langText(160));
    // Read afresh from the settings: a unit picked in the dialog but not yet stored would be
    // replaced here.
    m_nDistanceUnit = CRegistrySetting::g_GetDistanceUnit();
    m_pUnit->SetSelection(m_nDistanceUnit == 0 || m_nDistanceUnit == 1 ? m_nDistanceUnit : wxNOT_FOUND);
    // Labels in another language have other widths, so the controls are arranged again.
    Layout();
}

// Puts the member's value on the two radio buttons. A value other than 0 or 1 leaves both as they
// are.
void COptionsDlg::showLatLongUnit()
{
    if (m_nLatLongUnit == 0)
    {
        m_pDms->SetValue(true);
        m_pDegrees->SetValue(false);
    }
    else if (m_nLatLongUnit == 1)
    {
        m_pDms->SetValue(false);
        m_pDegrees->SetValue(true);
    }
}

void COptionsDlg::showMapEngine()
{
    if (m_nMapEngine == 0)
    {
        m_pChrome->SetValue(true);
        m_pExplorer->SetValue(false);
    }
    else if (m_nMapEngine == 1)
    {
        m_pChrome->SetValue(false);
        m_pExplorer->SetValue(true);
    }
}

void COptionsDlg::onUnitChanged()
{
    // The row number is the unit: the second row gives 1. With no selection this is wxNOT_FOUND
    // (-1), which OnBnClickedOk() turns into 0.
    m_nDistanceUnit = m_pUnit->GetSelection();
}

// The parameter is the value the clicked button stands for, 0 for m_pDms and 1 for m_pDegrees. It
// is taken over only if that button is really on; the pair is then redrawn from the member, so
// buttons and member agree.
void COptionsDlg::onLatLong(int format)
{
    wxRadioButton* clicked = format == 0 ? m_pDms : m_pDegrees;
    if (clicked->GetValue())
        m_nLatLongUnit = format;
    showLatLongUnit();
}

void COptionsDlg::onEngine(int engine)
{
    wxRadioButton* clicked = engine == 0 ? m_pChrome : m_pExplorer;
    if (!clicked->GetValue())
        return;
    m_nMapEngine = engine;
    showMapEngine();
    // Takes effect at once, not on OK. The setting is stored before the broadcast because the
    // notice carries no data: a listener that reads the engine from the settings then finds the
    // new one.
    CRegistrySetting::g_SetGoogleMapEngine(engine);
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_MAP_ENGINE_CHANGED, nullptr);
}

// Only remembers the choice; the program's language is switched in OnBnClickedOk().
void COptionsDlg::onLanguageChanged()
{
    const int item = m_pLanguage->GetSelection();
    if (item == wxNOT_FOUND)
        return;
    m_nChosenLanguage = static_cast<WORD>(reinterpret_cast<uintptr_t>(m_pLanguage->GetClientData(item)));
}

// Runs at each edit of the field. Typing "0" or emptying it reads as 0 and puts "1" back at once,
// while "15" stays. ChangeValue() sends no text event, so the correction does not call this
// handler again.
void COptionsDlg::onSeparateChanged()
{
    // Tracks are never separated by less than a minute.
    if (numberOf(m_pSeparate) < 1)
        m_pSeparate->ChangeValue("1");
}

// Changes only the edit's text. The chosen folder is checked and stored on OK, like one typed by
// hand, and a browse that returns false leaves the text alone.
void COptionsDlg::onBrowse()
{
    CString folder;
    const CString current = textOf(m_pWorkspace);
    const CString title = langString(567);
    if (browseForFolder(folder, title, this, nullptr, current.GetString()))
        m_pWorkspace->ChangeValue(wxString(folder.GetString()));
}

// Tells whether the program can move to this folder. Each false return has already shown its
// reason, so the caller just leaves the dialog open.
bool COptionsDlg::workspaceUsable(const wxString& folder)
{
    // Changing the workspace ends in a restart, so it is refused while data work is running.
    // Without a frame there is nothing to ask and the check is skipped.
    if (m_pFrame && m_pFrame->isDataWorkRunning())
    {
        wxMessageBox(langText(1841), "Lapmira", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    int err = 0;
    if (!prepareWorkspaceFolder(CString(folder.ToStdWstring()), &err))
    {
        // A path that is not absolute has no cause a system gave.
        if (err == EINVAL)
            wxMessageBox(langText(1840) + "\n" + folder, "Lapmira", wxOK | wxICON_WARNING, this);
        else
        {
            CString text;
            // The pattern comes from the language strings at run time and takes two %s, the folder
            // first and then the cause; a translation must keep both in that order. The temporary
            // strings behind the pointers live until Format() returns.
            text.Format(plat::runtimeFormat(langString(kStrWorkspaceNotUsable).GetString()),
                        folder.ToStdWstring().c_str(), writeFailureReason(err).GetString());
            wxMessageBox(wxString(text.str()), "Lapmira", wxOK | wxICON_WARNING, this);
        }
        return false;
    }
    return true;
}

// The order matters: the new workspace is checked, the options are applied, the language is
// switched, and the workspace with its restart comes last. A refused workspace therefore stores
// nothing, but a restart that fails later leaves the other options applied.
void COptionsDlg::OnBnClickedOk()
{
    const CString newFolder = textOf(m_pWorkspace);
    const CString oldFolder = CRegistrySetting::g_GetWorkspaceLocation();
    // Same text, same case: anything else is another folder.
    const bool workspaceChanged = newFolder != oldFolder;
    // A workspace that cannot be used now is refused before anything is stored.
    if (workspaceChanged && !workspaceUsable(wxString(newFolder.GetString())))
        return;

    ToolOptions_S options;
    // Anything but 1 becomes 0, so an unselected list (-1) is sent as 0.
    options.unit = m_nDistanceUnit == 1 ? 1 : 0;
    options.latLngFormat = m_nLatLongUnit;
    options.separateTrackInterval = numberOf(m_pSeparate);

    // An empty field counts as 0 seconds; unlike the track separation, this value has no lower
    // limit of 1.
    const int trailSeconds = numberOf(m_pGForceTime);
    CRegistrySetting::g_SetShowGForceTime(trailSeconds);
    CSportProjMgr::getInstance()->m_nGForceTrailTime = trailSeconds;
    // Sent after both the setting and the project manager hold the new time, since the notice
    // itself carries no value.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_GFORCE_TRAIL_CHANGED, nullptr);

    // Still the language stored before this OK; a newly chosen one is written further down.
    options.displayLanguage = CRegistrySetting::g_GetDisplayLanguage();
    toolCmdObj_C::getInstance()->sendToolOptions(options);
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_OPTIONS_APPLIED, nullptr);

    if (m_nChosenLanguage != m_nOpeningLanguage)
    {
        // The string language is switched first, because updateTexts() below fetches the labels
        // anew and would otherwise get the old ones.
        setLangStringLanguage(m_nChosenLanguage);
        CRegistrySetting::g_SetDisplayLanguage(m_nChosenLanguage);
        if (m_pFrame)
            m_pFrame->resetToolbarToDefault();
        // The dialog may stay open after this, when the workspace restart fails, so its own labels
        // have to follow the new language too.
        updateTexts();
        // Pressing OK again (after a failed restart) is no second change.
        m_nOpeningLanguage = m_nChosenLanguage;
        // Comes last in the block, so listeners run when strings, setting, toolbar and dialog have
        // already changed.
        getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_LANGUAGE_CHANGED, nullptr);
    }

    if (!workspaceChanged)
    {
        // With the folder unchanged no restart is needed, and this is the only path that returns
        // wxID_OK to the caller.
        EndModal(wxID_OK);
        return;
    }
    wxBusyCursor wait;
    wxMessageBox(langText(568), "Lapmira", wxOK | wxICON_INFORMATION, this);
    // Stored before the restart is tried, so that the next start finds the new folder.
    CRegistrySetting::g_SetWorkspaceLocation(newFolder);
    // A restart hook, when set, replaces the real restart, and its result is treated the same way.
    const bool restarted = hooks().restart ? hooks().restart() : restartApplication();
    if (!restarted)
    {
        // This run keeps its workspace, and so does the next start.
        CRegistrySetting::g_SetWorkspaceLocation(oldFolder);
        // The dialog stays open with the new folder still in its field. The old one is back in the
        // settings, so pressing OK again sees a change and tries once more.
        wxMessageBox(langText(1842), "Lapmira", wxOK | wxICON_WARNING, this);
        return;
    }
    // The program ends: the dialog's loop first, then the main window.
    EndModal(wxID_CANCEL);
    // At most one way of quitting is used: the hook, else the main window, else the application's
    // loop.
    if (hooks().quit)
    {
        hooks().quit();
    }
    else if (CMainFrame* frame = m_pFrame)
    {
        // Put off with CallAfter() so that this handler and the dialog's modal loop can finish
        // before the window closes. The lambda holds its own copy of the frame pointer because the
        // dialog, and m_pFrame with it, may be gone by then.
        frame->CallAfter([frame] { frame->Close(); });
    }
    else if (wxTheApp)
    {
        // Without a main window there is nothing to close, so the event loop is ended directly.
        wxTheApp->ExitMainLoop();
    }
}
