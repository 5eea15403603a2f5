/*
 * Builds the view as a page whose end callback does nothing once the owner is gone or non-modal.
 */
#include "GPSConfigTXDlg.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

CGPSConfigTXDlg::CGPSConfigTXDlg(wxWindow* parent) : CGpsConfigView(parent, true) {}

void CGPSConfigTXDlg::setOwner(wxDialog* owner)
{
    wxWeakRef<wxDialog> ref(owner);
    setEndWindow([ref] {
        if (ref && ref->IsModal())
            ref->EndModal(wxID_OK);
    });
}
