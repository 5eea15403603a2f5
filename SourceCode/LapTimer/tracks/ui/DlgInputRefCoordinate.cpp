/*
 * Takes a point typed in either of two notations and passes the text to acceptRefCoordinate, whose
 * answer decides whether the dialog closes. selectDecimal is the one place that switches notation,
 * keeping the flag, both radio buttons and the enabled fields in step. The table of field ids
 * drives building, enabling, placeholder clearing and reading, so its row and column order must
 * hold throughout. The two coordinate pointers belong to the caller and must stay valid while the
 * dialog can still handle OK.
 */
#include "DlgInputRefCoordinate.h"

#include "RefCoordinate.h"
#include "TrackDialogText.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Row 0 is latitude and row 1 longitude; the columns are degrees, minutes and seconds, so [1][2]
// is the seconds of the longitude.
const int kDmsIds[2][3] = {{CDlgInputRefCoordinate::IDC_LAT_DEG, CDlgInputRefCoordinate::IDC_LAT_MIN,
                            CDlgInputRefCoordinate::IDC_LAT_SEC},
                           {CDlgInputRefCoordinate::IDC_LON_DEG, CDlgInputRefCoordinate::IDC_LON_MIN,
                            CDlgInputRefCoordinate::IDC_LON_SEC}};
// Placeholders of the degrees, minutes and seconds fields.
const int kPlaceholderIds[3] = {166, 443, 369};

// The decimal fields' labels: the table's "Latitude"/"Longitude" with a colon.
wxString coordinateLabel(int id)
{
    return trackDialogText(id) + ":";
}

CString valueOf(wxTextCtrl* edit)
{
    return CString(edit->GetValue().ToStdWstring());
}
} // namespace

CDlgInputRefCoordinate::CDlgInputRefCoordinate(double* lat, double* lon, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, trackDialogText(741)), m_pLat(lat), m_pLon(lon)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Both buttons stand alone: each heads its own box, so the pair is kept exclusive by hand.
    m_pDecimal = new wxRadioButton(this, IDC_DECIMAL, trackDialogText(744), wxDefaultPosition, wxDefaultSize,
                                   wxRB_SINGLE);
    auto* decimalBox = new wxStaticBoxSizer(new wxStaticBox(this, 1545, wxString()), wxVERTICAL);
    auto* decimalGrid = new wxFlexGridSizer(2, 2, 4, 8);
    decimalGrid->Add(new wxStaticText(this, 1543, coordinateLabel(250)), 0, wxALIGN_CENTER_VERTICAL);
    decimalGrid->Add(new wxTextCtrl(this, IDC_DEC_LAT, wxString(), wxDefaultPosition, wxSize(160, -1)));
    decimalGrid->Add(new wxStaticText(this, 1544, coordinateLabel(251)), 0, wxALIGN_CENTER_VERTICAL);
    decimalGrid->Add(new wxTextCtrl(this, IDC_DEC_LON, wxString(), wxDefaultPosition, wxSize(160, -1)));
    decimalBox->Add(decimalGrid, 0, wxALL, 6);

    m_pDms =
        new wxRadioButton(this, IDC_DMS, trackDialogText(165), wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
    auto* dmsBox = new wxStaticBoxSizer(new wxStaticBox(this, 1547, wxString()), wxVERTICAL);
    auto* dmsGrid = new wxFlexGridSizer(2, 4, 4, 6);
    const int labels[2] = {1548, 1549};
    for (int row = 0; row < 2; ++row)
    {
        // Text 250 + row gives 250 for latitude and 251 for longitude, the same labels as in the
        // decimal box.
        dmsGrid->Add(new wxStaticText(this, labels[row], coordinateLabel(250 + row)), 0,
                     wxALIGN_CENTER_VERTICAL);
        for (int col = 0; col < 3; ++col)
        {
            // The placeholder is the field's real content, not a hint, so onOk reads that word
            // from a field that never had the focus.
            auto* edit = new wxTextCtrl(this, kDmsIds[row][col], trackDialogText(kPlaceholderIds[col]),
                                        wxDefaultPosition, wxSize(70, -1));
            edit->Bind(wxEVT_SET_FOCUS, &CDlgInputRefCoordinate::onDmsFocus, this);
            dmsGrid->Add(edit);
        }
    }
    dmsBox->Add(dmsGrid, 0, wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, trackDialogText(90));
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, trackDialogText(91)));

    top->Add(m_pDecimal, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(decimalBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_pDms, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(dmsBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    ok->SetDefault();
    // onOk does not skip the event, so wxDialog's own OK handling, which would close the window at
    // once, does not run.
    ok->Bind(wxEVT_BUTTON, &CDlgInputRefCoordinate::onOk, this);
    // wxRB_SINGLE buttons do not release each other, so each handler sets both. SetValue sends no
    // radio event, so this cannot loop.
    m_pDecimal->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { selectDecimal(true); });
    m_pDms->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { selectDecimal(false); });
    // This comes last because selectDecimal looks the fields up by id and uses them without a null
    // test; they must all exist by now.
    selectDecimal(true);
}

// Gives null when the id is unknown or belongs to a control that is not a text field.
wxTextCtrl* CDlgInputRefCoordinate::field(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void CDlgInputRefCoordinate::selectDecimal(bool decimal)
{
    m_bDecimal = decimal;
    m_pDecimal->SetValue(decimal);
    m_pDms->SetValue(!decimal);
    field(IDC_DEC_LAT)->Enable(decimal);
    field(IDC_DEC_LON)->Enable(decimal);
    for (const auto& row : kDmsIds)
    {
        for (int id : row)
            field(id)->Enable(!decimal);
    }
}

void CDlgInputRefCoordinate::onDmsFocus(wxFocusEvent& event)
{
    // Focus events must be passed on, or the native text control may not handle its focus
    // properly.
    event.Skip();
    auto* edit = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!edit)
        return;
    for (int row = 0; row < 2; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            // Only text still equal to the placeholder of its own column is cleared, so a typed
            // value survives when the user comes back to the field. A cleared placeholder is not
            // put back.
            if (kDmsIds[row][col] == edit->GetId() &&
                edit->GetValue() == trackDialogText(kPlaceholderIds[col]))
                edit->ChangeValue(wxString());
        }
    }
}

void CDlgInputRefCoordinate::onOk(wxCommandEvent&)
{
    // Both notations are collected whatever is chosen; the decimal flag tells acceptRefCoordinate
    // which one the user meant.
    RefCoordinateInput_S in;
    in.decimal = m_bDecimal;
    in.lat = valueOf(field(IDC_DEC_LAT));
    in.lon = valueOf(field(IDC_DEC_LON));
    for (int col = 0; col < 3; ++col)
    {
        in.latDms[col] = valueOf(field(kDmsIds[0][col]));
        in.lonDms[col] = valueOf(field(kDmsIds[1][col]));
    }
    // Either pointer may be null, and its value then starts at 0. The locals are written back
    // whatever the result, so the caller's variables can change even while the dialog stays open.
    double lat = m_pLat ? *m_pLat : 0;
    double lon = m_pLon ? *m_pLon : 0;
    const RefCoordinateResult_E result = acceptRefCoordinate(in, lat, lon);
    if (m_pLat)
        *m_pLat = lat;
    if (m_pLon)
        *m_pLon = lon;
    // Any other result leaves the dialog open with the typed text untouched, ready for correction.
    if (result == kRefCoordinateClose)
        EndModal(wxID_OK);
}

// The coordinates go into locals that end with this call; the caller learns only whether the
// dialog closed through OK.
bool runInputRefCoordinate(wxWindow* parent)
{
    double lat = 0, lon = 0;
    CDlgInputRefCoordinate dlg(&lat, &lon, parent);
    return dlg.ShowModal() == wxID_OK;
}
