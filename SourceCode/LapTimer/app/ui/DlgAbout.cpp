/*
 * Builds the About box from a ready set of texts. The usual constructor gathers these texts and
 * delegates to the one that takes them, so both end in the same build step, which adds a control
 * for each optional text only when it is not empty.
 */
#include "DlgAbout.h"

#include "TrackMapDb.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

AboutBoxText_S currentAboutBoxText()
{
    // __DATE__ is the day this source file was compiled, which is what the box shows as the build
    // date.
    return makeAboutBoxText(__DATE__, CTrackMapDb::getInstance().getLatestUpdateDate());
}

CDlgAbout::CDlgAbout(wxWindow* parent) : CDlgAbout(parent, currentAboutBoxText()) {}

CDlgAbout::CDlgAbout(wxWindow* parent, const AboutBoxText_S& text)
    : wxDialog(parent, wxID_ANY, wxString(text.caption.GetString()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    build(text);
}

void CDlgAbout::build(const AboutBoxText_S& text)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Logo, company and link only when the branding key names them; otherwise the box has
    // no room for them at all.
    if (!text.logoFile.IsEmpty())
    {
        wxBitmap logo(wxString(text.logoFile.GetString()), wxBITMAP_TYPE_ANY);
        // A logo file that is named but cannot be loaded is left out like a missing one.
        if (logo.IsOk())
            sizer->Add(new wxStaticBitmap(this, IDC_LOGO, logo), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    }
    if (!text.companyName.IsEmpty())
        sizer->Add(new wxStaticText(this, IDC_COMPANY_NAME, wxString(text.companyName.GetString())), 0, wxALL,
                   8);
    if (!text.companyUrl.IsEmpty())
    {
        const wxString url(text.companyUrl.GetString());
        // The address serves as both the visible label and the link target.
        sizer->Add(new wxHyperlinkCtrl(this, IDC_COMPANY_URL, url, url), 0, wxALL, 8);
    }
    sizer->Add(new wxStaticText(this, IDC_VERSION, wxString(text.version.GetString())), 0, wxALL, 8);
    sizer->Add(new wxStaticText(this, IDC_BUILD_DATE, wxString(text.buildDate.GetString())), 0,
               wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(new wxStaticText(this, IDC_TRACKMAP, wxString(text.trackMap.GetString())), 0,
               wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // The standard wxID_OK lets wxDialog close the box itself, so no handler is bound.
    auto* ok = new wxButton(this, wxID_OK, wxString(text.okButton.GetString()));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALL | wxALIGN_RIGHT, 8);
    // Fitting comes after the last control and before centring, which needs the final size.
    SetSizerAndFit(sizer);
    CentreOnParent();
}
