#pragma once
// The About box: version, build date and the track catalogue's date, with the installation's
// logo, company and link when its branding key names them.

#include "AboutBoxText.h"

#include <wx/dialog.h>

class wxStaticText;

class CDlgAbout : public wxDialog
{
public:
    // Control ids of the program's About box.
    enum
    {
        IDC_VERSION = 1008,
        IDC_BUILD_DATE = 1073,
        IDC_LOGO = 1222,
        IDC_COMPANY_URL = 1224,
        IDC_COMPANY_NAME = 1225,
        IDC_TRACKMAP = 1347,
    };

    explicit CDlgAbout(wxWindow* parent);
    // The same box over given texts (tests; the default reads the catalogue and the key).
    CDlgAbout(wxWindow* parent, const AboutBoxText_S& text);

private:
    void build(const AboutBoxText_S& text);
};

// The texts the box shows now: this build's date and the official track catalogue's newest
// update.
AboutBoxText_S currentAboutBoxText();
