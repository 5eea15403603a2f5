#pragma once
// The toolkit's file dialogs worked as a user works them, from a ModalScript step: a filter
// chosen, a name typed (or a folder gone into), OK pressed; the dialog's own OK handling then
// ends it.

#include <wx/string.h>

class wxDialog;

namespace testenv
{
// `dialog` must be a shown wxFileDialog. A filter index below 0 keeps the dialog's filter.
void acceptFileDialog(wxDialog& dialog, const wxString& path, int filterIndex = -1);
// `dialog` must be a shown wxDirDialog: the user goes into `folder` and chooses it.
void acceptDirDialog(wxDialog& dialog, const wxString& folder);
} // namespace testenv
