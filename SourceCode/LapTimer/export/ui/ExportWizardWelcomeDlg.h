#pragma once
// The export wizard's first page: the file type to export.

#include <wx/radiobut.h>
#include <wx/wizard.h>

#include <map>

class CExportWizardWelcomeDlg : public wxWizardPageSimple
{
public:
    explicit CExportWizardWelcomeDlg(wxWizard* parent);

    int m_nFormat = 0;
    // Ticks exactly the radio of m_nFormat.
    void updateFormatChecks();
    // The radio of a format (null for one without a control); tests click it.
    wxRadioButton* radioOf(int format) const;
    // A click on a format's radio, as the user makes it.
    void chooseFormat(int format);

private:
    void loadTexts();
    std::map<int, wxRadioButton*> m_radios; // by format
};
