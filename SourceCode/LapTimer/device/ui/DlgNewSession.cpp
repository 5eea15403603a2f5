/*
 * Lists sessions as tickable rows and hands the ticked ones back through three vectors supplied by
 * the opener. The mode picks the source of the rows and whether saving copies logs or only returns
 * row numbers. m_rows holds the data and m_controls the widgets, matched by index; both are
 * rebuilt whenever another list is loaded. Texts typed into a row flow back into m_rows on each
 * relayout, and saving reads them from there. Settings and output pointers must be in place before
 * ShowModal, because the controls are built on its first call.
 */
#include "DlgNewSession.h"

#include "ImportCategoryNames.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "ShellHelpers.h"
#include "TrackMapDb.h"
#include "WriteFailure.h"
#include "WxText.h"

#include <cerrno>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

namespace
{
wxString wx(const CString& text)
{
    return wxString(text.GetString());
}

CString fromWx(const wxString& text)
{
    return CString(text.ToStdWstring());
}

// Rows past the limit get no fixed id, so the id ranges never meet. Row 998 has check box 5998 and
// note label 9998; a row 999 would otherwise give its note label 9999, which is IDC_WAIT.
int rowId(int base, size_t i)
{
    return i < CDlgNewSession::kRowsWithIds ? base + static_cast<int>(i) : wxID_ANY;
}
} // namespace

CDlgNewSession::CDlgNewSession(const CString& folder, int mode, int kind, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Lapmira", wxDefaultPosition, wxSize(560, 640),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nMode(mode), m_strFolder(folder)
{
    loadLangString(997, m_strRacerLabel);
    loadLangString(699, m_strNoteLabel);
    m_categoryNames = importCategoryNames();
    // Only mode 2 fixes the type here: kind 0 gives type 4, kind 2 gives type 5 and anything else
    // gives 0, the first circuit category.
    if (mode == 2)
        m_nType = kind == 0 ? 4 : kind == 2 ? 5 : 0;
}

int CDlgNewSession::ShowModal()
{
    onInitDialog();
    return wxDialog::ShowModal();
}

// The vectors are kept by pointer and appended to without being cleared, so they must outlive the
// dialog run. A true result can still come with nothing added, when no row was ticked. Since the
// controls are built once per object, one dialog serves one package.
bool CDlgNewSession::choosePackageSessions(const CString& folder, const CString& packagePath,
                                           std::vector<CString>& indexes, std::vector<CString>& racers,
                                           std::vector<CString>& notes)
{
    m_nMode = 1;
    m_strFolder = folder;
    m_strPackagePath = packagePath;
    m_pSelectedOut = &indexes;
    m_pRacersOut = &racers;
    m_pNotesOut = &notes;
    return ShowModal() == wxID_OK;
}

int CDlgNewSession::getRaceType()
{
    // The converted value replaces the chooser type, so a second call would convert a number that
    // is already converted.
    m_nType = chooserRaceType(m_nType);
    return m_nType;
}

void CDlgNewSession::onInitDialog()
{
    // ShowModal calls this every time; the flag keeps a second run from building a second set of
    // controls.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    if (m_nMode == 1)
    {
        SetTitle(wxString("Lapmira - ") + wx(m_strPackagePath));
        // The package's race type as a chooser type: its circuit category keeps its position.
        m_nType = chooserRaceType(readPackageRaceType(m_strFolder));
    }
    else
    {
        SetTitle(wxString("Lapmira - ") + wx(getDeviceModelName(m_nDeviceType)));
    }

    m_pTypeLabel = new wxStaticText(this, IDC_TYPE_LABEL, langText(560), wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_RIGHT);
    m_pType = new wxChoice(this, IDC_TYPE, wxDefaultPosition, wxSize(220, -1));
    m_pAll = new wxCheckBox(this, IDC_ALL, _("All"));
    m_pBand =
        new wxScrolledWindow(this, IDC_SCROLL, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE);
    // A horizontal rate of 0 leaves vertical scrolling only, in steps of 20 pixels.
    m_pBand->SetScrollRate(0, 20);
    m_pBand->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* ok = new wxButton(this, IDC_SAVE, m_nMode == 1 ? langText(901) : langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    m_pWait = new wxStaticText(this, IDC_WAIT, " " + langText(1036) + " ", wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE_HORIZONTAL);
    m_pWait->SetForegroundColour(*wxWHITE);
    m_pWait->SetBackgroundColour(*wxBLACK);
    m_pWait->Hide();

    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(m_pTypeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    typeRow->Add(m_pType, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(typeRow, 0, wxALL, 10);
    top->Add(m_pAll, 0, wxLEFT | wxRIGHT, 20);
    top->Add(new wxStaticLine(this, 1716), 0, wxEXPAND | wxALL, 6);
    top->Add(m_pWait, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(m_pBand, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(new wxStaticLine(this, 1715), 0, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);

    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onTypeChanged(); });
    m_pAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onCheckAll(); });
    // The button carries IDC_SAVE rather than wxID_OK, so wxDialog does not close by itself and
    // onSave has to call EndModal.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSave(); });
    // Enter does not end the chooser: only OK and Cancel do. Nor does it tick or untick: the
    // toolkit takes Return on a focused check box for a click, and on "All" it would untick every
    // run at once.
    Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
            wxDynamicCast(wxWindow::FindFocus(), wxCheckBox))
            return;
        event.Skip();
    });

    // The combo comes first, then the list. Selecting an entry from code sends no event, so the
    // first listing has to be asked for explicitly.
    fillTypeCombo();
    listSessions(m_nType);
    if (m_nMode == 1)
    {
        // A package starts with every session ticked. SetValue sends no event either, hence the
        // direct call after it.
        m_pAll->SetValue(true);
        onCheckAll();
    }
    m_pType->SetFocus();
}

void CDlgNewSession::fillTypeCombo()
{
    auto add = [this](const wxString& text, int type) {
        // The type number itself is stored in the client data pointer, so there is nothing to
        // free. It is needed because position and type can differ: a drag racing download has one
        // entry, at position 0, with type 4.
        m_pType->Append(text, reinterpret_cast<void*>(static_cast<intptr_t>(type)));
    };
    int select = 0;
    if (m_nMode == 0)
    {
        for (int k = 1; k <= 4; ++k)
            add(wx(categoryLabel(m_categoryNames, k)), k - 1);
        add(langText(651), 4);
        add(langText(850), 5);
        if (m_bAllowRoadbook)
            add(langText(1002), 6);
    }
    else if (m_nType >= 0 && m_nType <= 3)
    {
        for (int k = 1; k <= 4; ++k)
            add(wx(categoryLabel(m_categoryNames, k)), k - 1);
        // Category types 0 to 3 were added in order, so here the type is also the position.
        select = m_nType;
    }
    else if (m_nType >= 4 && m_nType <= 6)
    {
        add(langText(m_nType == 4 ? 651 : m_nType == 5 ? 850 : 1002), m_nType);
        // With a single fixed type there is nothing to choose, so the combo only shows it.
        m_pType->Disable();
    }
    if (m_pType->GetCount() > 0)
        m_pType->SetSelection(select);
}

// Replaces all rows and then their controls, so ticks and typed texts of the previous list are
// dropped. The type matters in modes 0 and 1 only; mode 2 builds its rows from the name and path
// lists set on the dialog.
void CDlgNewSession::listSessions(int type)
{
    switch (m_nMode)
    {
    case 0:
        m_rows = listDeviceSessions(m_strFolder, type, m_nDeviceType, m_strDefaultRacer);
        break;
    case 1: {
        CTrackMapDb& catalogue = CTrackMapDb::getInstance();
        const WORD language = static_cast<WORD>(CRegistrySetting::g_GetDisplayLanguage());
        m_rows = listPackageSessions(m_strFolder, type, [&catalogue, language](int mapId) {
            return catalogue.getTrackDisplayName(mapId, language);
        });
        break;
    }
    default:
        m_rows = listDownloadedFiles(m_pNameList, m_pPathList, m_strDefaultRacer);
        break;
    }
    createRowControls();
}

void CDlgNewSession::createRowControls()
{
    wxWindowUpdateLocker frozen(m_pBand);
    // The old windows go first, then the pointers to them. Clear(false) afterwards removes what is
    // left in the sizer, including the nested field grids, without touching the destroyed windows
    // again.
    m_pBand->DestroyChildren();
    m_controls.clear();
    wxSizer* sizer = m_pBand->GetSizer();
    sizer->Clear(false);
    // Sized in one go before the loop, so references to elements stay valid. The click handlers
    // capture the index and look the row up again.
    m_controls.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        RowControls_S& c = m_controls[i];
        c.check = new wxCheckBox(m_pBand, rowId(IDC_ROW_CHECK, i), wx(m_rows[i].label));
        c.fields = new wxFlexGridSizer(2, 6, 6);
        c.fields->AddGrowableCol(1);
        sizer->Add(c.check, 0, wxTOP, 10);
        sizer->Add(c.fields, 0, wxEXPAND | wxLEFT, 50);
        // "All" keeps its state: it changes only when it is clicked itself.
        c.check->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) {
            showRowFields(i, m_controls[i].check->GetValue());
            layoutRows();
        });
    }
    layoutRows();
}

// Creates the four field controls of a row once; later calls return at once. An index beyond the
// rows throws from at().
void CDlgNewSession::makeRowFields(size_t i)
{
    RowControls_S& c = m_controls.at(i);
    if (c.racer)
        return;
    c.racer = new wxTextCtrl(m_pBand, rowId(IDC_ROW_RACER, i), wx(m_rows[i].racer));
    c.note = new wxTextCtrl(m_pBand, rowId(IDC_ROW_NOTE, i), wx(m_rows[i].note), wxDefaultPosition,
                            wxSize(-1, 48), wxTE_MULTILINE | wxVSCROLL);
    const wxString colon(L"\uFF1A");
    c.racerLabel = new wxStaticText(m_pBand, rowId(IDC_ROW_RACER_LABEL, i), wx(m_strRacerLabel) + colon);
    c.noteLabel = new wxStaticText(m_pBand, rowId(IDC_ROW_NOTE_LABEL, i), wx(m_strNoteLabel) + colon);
    c.fields->Add(c.racerLabel, 0, wxALIGN_CENTER_VERTICAL);
    c.fields->Add(c.racer, 1, wxEXPAND);
    c.fields->Add(c.noteLabel, 0, wxALIGN_TOP);
    c.fields->Add(c.note, 1, wxEXPAND);
    // The racer edit exists by now, so this call only sets visibility and does not come back here.
    // Fields made for an unticked row therefore start hidden.
    showRowFields(i, c.check->GetValue());
}

// Hiding a row that never had fields does nothing, while showing it creates them first. Unticking
// only hides them, so the typed text is still there when the row is ticked again.
void CDlgNewSession::showRowFields(size_t i, bool shown)
{
    RowControls_S& c = m_controls[i];
    if (!c.racer)
    {
        if (!shown)
            return;
        makeRowFields(i);
    }
    c.racerLabel->Show(shown);
    c.racer->Show(shown);
    c.noteLabel->Show(shown);
    c.note->Show(shown);
}

void CDlgNewSession::layoutRows()
{
    // The texts live in the edits; the rows keep them across every relayout.
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        // A row without fields keeps the racer and note it was listed with. Hidden fields are
        // still read.
        if (!m_controls[i].racer)
            continue;
        m_rows[i].racer = fromWx(m_controls[i].racer->GetValue());
        m_rows[i].note = fromWx(m_controls[i].note->GetValue());
    }
    // Recomputes the scrollable height after fields were shown or hidden; without it the scroll
    // range would no longer match the rows.
    m_pBand->FitInside();
    m_pBand->Layout();
    Layout();
}

void CDlgNewSession::clickRow(size_t i, bool checked)
{
    wxCheckBox* box = m_controls.at(i).check;
    // SetValue alone would not reach the row's handler, so the event is built and sent by hand.
    // The box is set first because the handler reads its state from the box.
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->HandleWindowEvent(event);
}

void CDlgNewSession::clickAll(bool checked)
{
    m_pAll->SetValue(checked);
    onCheckAll();
}

// Takes the position in the combo, not the type number.
void CDlgNewSession::chooseType(int position)
{
    m_pType->SetSelection(position);
    onTypeChanged();
}

void CDlgNewSession::clickSave()
{
    onSave();
}

void CDlgNewSession::onTypeChanged()
{
    const int sel = m_pType->GetSelection();
    if (sel < 0)
        return;
    const int p =
        static_cast<int>(reinterpret_cast<intptr_t>(m_pType->GetClientData(static_cast<unsigned>(sel))));
    // Every circuit category lists the same sessions.
    if (m_nType >= 0 && m_nType <= 3 && p >= 0 && p <= 3)
    {
        // Going from category 1 to 3, for example, changes only the number; rows, ticks and texts
        // stay as they are.
        m_nType = p;
        return;
    }
    // Picking the current type again must not reload the list, which would lose the user's
    // entries.
    if (p == m_nType)
        return;
    m_nType = p;
    // The new rows start unticked, so "All" is cleared to match.
    m_pAll->SetValue(false);
    listSessions(m_nType);
    m_pBand->Scroll(0, 0);
}

// Every row takes the state "All" has after the click.
void CDlgNewSession::onCheckAll()
{
    const bool all = m_pAll->GetValue();
    wxWindowUpdateLocker frozen(m_pBand);
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        m_controls[i].check->SetValue(all);
        // Ticking everything creates the fields of every row that has none yet, which is why the
        // band is frozen during the loop.
        showRowFields(i, all);
    }
    m_pBand->Scroll(0, 0);
    layoutRows();
}

void CDlgNewSession::onSave()
{
    // Brings the last edits into m_rows, from which the racer and note are taken below.
    layoutRows();
    size_t checked = 0;
    for (const RowControls_S& c : m_controls)
        checked += c.check->GetValue() ? 1 : 0;
    if (m_pSelectedOut && m_pRacersOut && m_pNotesOut && !m_rows.empty() && checked > 0)
    {
        wxBusyCursor wait;
        CString destination;
        if (m_nMode != 1)
        {
            m_pWait->Show();
            Layout();
            // The copying below blocks the event loop, so the notice has to be painted now.
            m_pWait->Update();
            destination = readLogFolder();
        }
        std::vector<CString> failed;
        // One error code serves the whole message, however many logs failed; if it is still 0
        // then, EIO stands in.
        int copyError = 0;
        for (size_t k = 0; k < m_controls.size(); ++k)
        {
            if (!m_controls[k].check->GetValue())
                continue;
            CString entry;
            if (m_nMode == 1)
            {
                // A package session is returned as its row index in decimal: the fourth row gives
                // "3". Nothing is copied in this mode.
                entry.Format(L"%d", static_cast<int>(k));
            }
            else if (destination.IsEmpty() ||
                     !copyChosenLog(m_rows[k].source, destination, static_cast<int>(k), entry, &copyError))
            {
                // With no destination the copy is never called and sets no error, so the cause is
                // given here.
                if (destination.IsEmpty())
                    copyError = ENOENT;
                // A log that is not there to read is left out, not handed on.
                failed.push_back(m_rows[k].source);
                // Skipping all three appends keeps the lists parallel. If rows 0, 1 and 2 are
                // ticked and row 1 fails, each list gains two entries, for rows 0 and 2.
                continue;
            }
            m_pSelectedOut->push_back(entry);
            m_pRacersOut->push_back(m_rows[k].racer);
            m_pNotesOut->push_back(m_rows[k].note);
        }
        m_pWait->Hide();
        if (!failed.empty())
        {
            // The cause first: a workspace that cannot be written or a full disk is the user's to mend.
            CString format;
            loadLangString(2457, format);
            CString cause;
            cause.Format(plat::runtimeFormat(format),
                         writeFailureReason(copyError ? copyError : EIO).GetString());
            wxString text = wx(cause);
            for (const CString& path : failed)
                text += "\n" + wx(path);
            wxMessageDialog box(this, text, "Lapmira", wxOK | wxICON_WARNING);
            box.ShowModal();
        }
    }
    // Also with nothing ticked: the caller then has nothing to import.
    EndModal(wxID_OK);
}
