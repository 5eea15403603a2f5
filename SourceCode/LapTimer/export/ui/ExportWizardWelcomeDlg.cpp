/*
 * Offers the export formats as radio buttons and keeps the chosen one in m_nFormat, which the
 * wizard reads when the page is left. The constructor creates the controls without texts and files
 * each radio in m_radios under its format; loadTexts() then labels them, so it must run after they
 * exist. A click goes to chooseFormat(), which stores the format and lets updateFormatChecks() set
 * the radios from it.
 */
#include "ExportWizardWelcomeDlg.h"

#include "LangString.h"
#include "SessionExport.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}

// Control ids of the page, as the program numbers them.
enum
{
    ID_LABEL_PROMPT = 1339,
    ID_LABEL_SESSION = 1356,
    ID_LABEL_EARTH = 1355,
    ID_LABEL_FILE = 1019,
    ID_RADIO_LQZX = 1346,
    ID_RADIO_VBO = 1347,
    ID_RADIO_LQZ = 1348,
    ID_RADIO_KMZ = 1267,
    ID_RADIO_GPX = 1268,
    ID_RADIO_NMEA = 1269,
    ID_RADIO_KML = 1270,
    ID_RADIO_CSV = 1271,
};
} // namespace

CExportWizardWelcomeDlg::CExportWizardWelcomeDlg(wxWizard* parent) : wxWizardPageSimple(parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto label = [&](int id) {
        auto* l = new wxStaticText(this, id, wxString());
        sizer->Add(l, 0, wxALL, 4);
    };
    auto radio = [&](int id, int format, bool first) {
        // Only the first radio starts a group, so all of them exclude each other although labels
        // stand between them.
        auto* r =
            new wxRadioButton(this, id, wxString(), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        sizer->Add(r, 0, wxLEFT | wxBOTTOM, 12);
        m_radios[format] = r;
        // The format is captured by value, since the handler runs long after this call has
        // returned.
        r->Bind(wxEVT_RADIOBUTTON, [this, format](wxCommandEvent&) { chooseFormat(format); });
    };
    label(ID_LABEL_PROMPT);
    label(ID_LABEL_SESSION);
    radio(ID_RADIO_LQZX, EXPORT_FMT_LQZX, true);
    radio(ID_RADIO_VBO, EXPORT_FMT_VBO, false);
    radio(ID_RADIO_LQZ, EXPORT_FMT_LQZ, false);
    label(ID_LABEL_EARTH);
    radio(ID_RADIO_KMZ, EXPORT_FMT_KMZ, false);
    label(ID_LABEL_FILE);
    radio(ID_RADIO_GPX, EXPORT_FMT_GPX, false);
    radio(ID_RADIO_KML, EXPORT_FMT_KML, false);
    radio(ID_RADIO_NMEA, EXPORT_FMT_NMEA, false);
    radio(ID_RADIO_CSV, EXPORT_FMT_CSV, false);
    SetSizer(sizer);
    loadTexts();
    updateFormatChecks();
}

void CExportWizardWelcomeDlg::loadTexts()
{
    SetLabel(text(388));
    // The search covers this page's own children, so an id has to be unique only within the page;
    // the last page also uses 1339.
    FindWindow(ID_LABEL_PROMPT)->SetLabel(text(389));
    FindWindow(ID_LABEL_SESSION)->SetLabel(text(390));
    FindWindow(ID_LABEL_EARTH)->SetLabel(text(401));
    FindWindow(ID_LABEL_FILE)->SetLabel(text(392));
    // The index operator would insert a null pointer for an unknown format, so a format needs its
    // radio before it is labelled here.
    m_radios[EXPORT_FMT_LQZX]->SetLabel(text(399));
    m_radios[EXPORT_FMT_VBO]->SetLabel(wxString(L"VBO (") + text(1079) + L")");
    m_radios[EXPORT_FMT_LQZ]->SetLabel(text(400));
    m_radios[EXPORT_FMT_KMZ]->SetLabel(text(391));
    m_radios[EXPORT_FMT_GPX]->SetLabel(text(402));
    m_radios[EXPORT_FMT_NMEA]->SetLabel(text(404));
    m_radios[EXPORT_FMT_KML]->SetLabel(text(403));
    m_radios[EXPORT_FMT_CSV]->SetLabel(text(405));
    // KMZ performs no export: its control stays hidden.
    m_radios[EXPORT_FMT_KMZ]->Hide();
}

void CExportWizardWelcomeDlg::updateFormatChecks()
{
    // SetValue sends no radio event, so this does not lead back into chooseFormat().
    for (auto& [format, radio] : m_radios)
        radio->SetValue(format == m_nFormat);
}

wxRadioButton* CExportWizardWelcomeDlg::radioOf(int format) const
{
    auto it = m_radios.find(format);
    return it == m_radios.end() ? nullptr : it->second;
}

void CExportWizardWelcomeDlg::chooseFormat(int format)
{
    m_nFormat = format;
    updateFormatChecks();
}
