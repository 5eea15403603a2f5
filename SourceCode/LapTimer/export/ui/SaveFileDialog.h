#pragma once
// Every save dialog of the program: the name as typed, then the format's extension when the name
// has none, then the question before an existing file is replaced, where a No shows the dialog
// again. The toolkit's own overwrite prompt is never used: it checks the name before the
// extension is added, so "trip" would replace "trip.gpx" unasked.

#include <wx/string.h>

#include <functional>

class wxWindow;

struct SaveFileChoice_S
{
    wxString path;       // complete, with its extension
    int filterIndex = 0; // the filter the user chose
};

// One showing of the save dialog: the name as typed and the filter; false for cancel.
using SaveDialogStep_F = std::function<bool(SaveFileChoice_S& choice)>;
// The extension (no dot) for a filter index.
using SaveExtension_F = std::function<wxString(int filterIndex)>;
// True to replace the existing file.
using ReplaceQuestion_F = std::function<bool(const wxString& path)>;

// The steps above; false when the user cancelled the dialog.
bool chooseSaveFile(const SaveDialogStep_F& dialog, const SaveExtension_F& extensionOf,
                    const ReplaceQuestion_F& replace, SaveFileChoice_S& choice);

// The native save dialog with the caption and filter, without the toolkit's overwrite prompt.
SaveDialogStep_F nativeSaveDialog(wxWindow* parent, const wxString& caption, const wxString& filter);
// The program's question before a file is replaced (a message box, No by default).
bool askReplaceFile(wxWindow* parent, const wxString& path);

// The native dialog, the extension and the program's question together.
bool runSaveFileDialog(wxWindow* parent, const wxString& caption, const wxString& filter,
                       const SaveExtension_F& extensionOf, SaveFileChoice_S& choice);
