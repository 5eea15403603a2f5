/*
 * Lays out a panel of text fields from one table and keeps it in step with the application's
 * notices. A notice with a selected row fills the fields; typing in the name or note goes through
 * sendEdit, which broadcasts the new text. Text written by the panel itself goes in through
 * ChangeValue, which raises no text event, so showing a row is not reported as typing. The two
 * placeholder strings are shared state: a field whose text equals its placeholder counts as
 * untouched, so the strings must match what is on screen.
 */
#include "DlgRoadbookCell.h"

#include "RoadbookFormat.h"
#include "UnitSetting.h"
#include "WxText.h"
#include "hxlNotifyRegistry.h"

#include <wx/textctrl.h>

namespace
{
const wxColour kPlaceholderColour(130, 130, 130);

} // namespace

// A field's position here is also its index in m_fields. A null placeholder marks the translated
// ones, name and note. Positions abut: the stage starts at 4 and is 37 high, so the other stage
// starts at 41.
const std::array<CDlgRoadbookCell::Field_S, 10> CDlgRoadbookCell::kFields = {{
    {kIdStage, 3, 4, 168, 37, 40, L"-.--", 854, wxTE_READONLY | wxTE_RIGHT},
    {kIdStageOther, 3, 41, 168, 15, 10, L"-.--", 0, wxTE_READONLY | wxTE_RIGHT},
    {kIdLabel, 3, 56, 82, 21, 20, L"--", 732, wxTE_READONLY | wxTE_CENTRE},
    {kIdTrip, 85, 56, 86, 36, 20, L"-.--", 855, wxTE_READONLY | wxTE_RIGHT},
    {kIdName, 3, 77, 82, 15, 10, nullptr, 853, wxTE_CENTRE},
    {kIdDiagram, 171, 4, 88, 88, 0, L"", 863, wxTE_READONLY | wxTE_CENTRE | wxTE_MULTILINE},
    {kIdNote, 259, 4, 168, 58, 10, nullptr, 859, wxTE_MULTILINE},
    {kIdHeading, 259, 62, 90, 30, 20, L"C.---\u00B0", 857, wxTE_READONLY | wxBORDER_SIMPLE},
    {kIdLat, 349, 62, 78, 15, 10, L"--.------", 250, wxTE_READONLY},
    {kIdLon, 349, 77, 78, 15, 10, L"---.------", 251, wxTE_READONLY},
}};

CDlgRoadbookCell::CDlgRoadbookCell(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "RoadbookCell")
{
    SetSize(ConvertDialogToPixels(wxSize(431, 97)));
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        const Field_S& f = kFields[i];
        auto* ctrl = new wxTextCtrl(this, f.id, wxString(), ConvertDialogToPixels(wxPoint(f.x, f.y)),
                                    ConvertDialogToPixels(wxSize(f.w, f.h)), f.style);
        if (f.points > 0)
            ctrl->SetFont(wxFont(wxFontInfo(f.points).FaceName("Arial")));
        m_fields[i] = ctrl;
    }
    field(kIdName)->SetMaxLength(kNameMax);
    field(kIdName)->Bind(wxEVT_TEXT, &CDlgRoadbookCell::onNameText, this);
    field(kIdNote)->Bind(wxEVT_TEXT, &CDlgRoadbookCell::onNoteText, this);
    field(kIdName)->Bind(wxEVT_SET_FOCUS, &CDlgRoadbookCell::onFocus, this);
    field(kIdNote)->Bind(wxEVT_SET_FOCUS, &CDlgRoadbookCell::onFocus, this);
    // The placeholders must be set before resetFields, which shows them. Subscribing comes last,
    // so a notice finds the fields already created.
    m_strNamePlaceholder = _("Name...");
    m_strNotePlaceholder = _("Note...");
    loadTooltips();
    resetFields();
    m_subscription.subscribe([this](const CNotice& notice) { onNotice(notice); });
}

// Returns null for an id outside kFields; the callers here use the result unchecked because they
// pass ids from the table.
wxTextCtrl* CDlgRoadbookCell::field(int id) const
{
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        if (kFields[i].id == id)
            return m_fields[i];
    }
    return nullptr;
}

void CDlgRoadbookCell::loadTooltips()
{
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        if (kFields[i].tooltip == 0)
            continue;
        m_fields[i]->SetToolTip(langText(kFields[i].tooltip));
    }
}

void CDlgRoadbookCell::resetFields()
{
    // ChangeValue: writing a field is never taken for the user's typing.
    for (size_t i = 0; i < kFields.size(); ++i)
        m_fields[i]->ChangeValue(placeholderOf(i));
}

wxString CDlgRoadbookCell::placeholderOf(size_t index) const
{
    if (kFields[index].placeholder)
        return kFields[index].placeholder;
    // Any id but the name's falls through to the note placeholder, so another row with a null
    // placeholder would show the note's text.
    return kFields[index].id == kIdName ? m_strNamePlaceholder : m_strNotePlaceholder;
}

void CDlgRoadbookCell::loadTexts()
{
    loadTooltips();
    const wxString name = _("Name...");
    const wxString note = _("Note...");
    // Compare with the old placeholder before the members change. In the other order a field still
    // showing the old text would no longer match and would pass for typed text.
    if (field(kIdName)->GetValue() == m_strNamePlaceholder)
        field(kIdName)->ChangeValue(name);
    if (field(kIdNote)->GetValue() == m_strNotePlaceholder)
        field(kIdNote)->ChangeValue(note);
    m_strNamePlaceholder = name;
    m_strNotePlaceholder = note;
}

void CDlgRoadbookCell::showEditable(wxTextCtrl* ctrl, const CString& text, const wxString& placeholder)
{
    const bool empty = text.IsEmpty();
    ctrl->SetForegroundColour(empty ? kPlaceholderColour : *wxBLACK);
    ctrl->ChangeValue(empty ? placeholder : wxText(text));
}

void CDlgRoadbookCell::showRow(const RoadbookRow_S& row)
{
    // The distance unit is read per call, so a changed unit appears when the next row is shown.
    const RoadbookCellTexts_S t = roadbookCellTexts(row, getUnitSetting()->m_nDistanceUnit);
    field(kIdLabel)->ChangeValue(wxText(t.label));
    field(kIdStage)->ChangeValue(wxText(t.stage));
    field(kIdTrip)->ChangeValue(wxText(t.trip));
    field(kIdStageOther)->ChangeValue(wxText(t.stageOther));
    field(kIdHeading)->ChangeValue(wxText(t.heading));
    field(kIdLat)->ChangeValue(wxText(t.lat));
    field(kIdLon)->ChangeValue(wxText(t.lon));
    showEditable(field(kIdName), row.name, m_strNamePlaceholder);
    showEditable(field(kIdNote), row.note, m_strNotePlaceholder);
}

// A cleared field is sent as empty text, but text equal to the placeholder is not sent. A note of
// 130 characters is cut to 100, put back without a second event, and the caret goes to the end.
void CDlgRoadbookCell::sendEdit(int kind, wxTextCtrl* ctrl, const wxString& placeholder, size_t maxChars)
{
    wxString text = ctrl->GetValue();
    // The multi-line note has no length limit of its own on this toolkit.
    if (text.length() > maxChars)
    {
        text.Truncate(maxChars);
        ctrl->ChangeValue(text);
        ctrl->SetInsertionPointEnd();
    }
    if (text == placeholder)
        return;
    RoadbookNotify_S notify;
    notify.kind = kind;
    notify.text = CString(text.ToStdWstring());
    // The notice points at a local, so a receiver must copy what it wants to keep.
    getAppNotifyRegistry().broadcast(m_subscription.id(), NOTIFY_ROADBOOK_CHANGED, &notify);
}

void CDlgRoadbookCell::onNameText(wxCommandEvent&)
{
    sendEdit(RoadbookNotify_S::kNameEdited, field(kIdName), m_strNamePlaceholder, kNameMax);
}

void CDlgRoadbookCell::onNoteText(wxCommandEvent&)
{
    sendEdit(RoadbookNotify_S::kNoteEdited, field(kIdNote), m_strNotePlaceholder, kNoteMax);
}

void CDlgRoadbookCell::onFocus(wxFocusEvent& event)
{
    auto* ctrl = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (ctrl)
    {
        const wxString& placeholder = ctrl == field(kIdName) ? m_strNamePlaceholder : m_strNotePlaceholder;
        if (ctrl->GetValue() == placeholder)
        {
            // Emptying the field silently keeps a mere click from being broadcast as an erased
            // name or note.
            ctrl->ChangeValue(wxString());
            ctrl->SetForegroundColour(*wxBLACK);
        }
    }
    // Skip lets the control do its own focus handling, such as showing the caret.
    event.Skip();
}

void CDlgRoadbookCell::onNotice(const CNotice& notice)
{
    if (notice.code() == NOTIFY_LANGUAGE_CHANGED)
    {
        loadTexts();
        return;
    }
    const RoadbookNotify_S* roadbook = notice.roadbook();
    // Edit notices are ignored here, so text being typed is not overwritten by them.
    if (roadbook && roadbook->kind == RoadbookNotify_S::kSelected)
        showRow(roadbook->row);
}
