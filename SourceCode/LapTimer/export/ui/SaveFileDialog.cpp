/*
 * Asks for a file name until the user gives one that is free or may be replaced, or cancels.
 * chooseSaveFile() holds the loop and reaches the dialog, the extension and the question only
 * through function objects, so it works without a window; runSaveFileDialog() supplies the native
 * ones.
 */
#include "SaveFileDialog.h"

#include "LangString.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace
{
// "This file already exists. Do you want to replace it?"
constexpr int kReplaceQuestionText = 1875;
} // namespace

bool chooseSaveFile(const SaveDialogStep_F& dialog, const SaveExtension_F& extensionOf,
                    const ReplaceQuestion_F& replace, SaveFileChoice_S& choice)
{
    for (;;)
    {
        // Works on a copy, so a cancel leaves choice as it was before this round. After an earlier
        // No it holds the refused name, so callers must go by the return value.
        SaveFileChoice_S typed = choice;
        if (!dialog(typed) || typed.path.empty())
            return false;
        wxFileName name(typed.path);
        // A typed extension is kept even if it differs from the format's: with gpx as the default,
        // "trip" becomes "trip.gpx" but "trip.txt" stays.
        if (!name.HasExt())
        {
            const wxString extension = extensionOf ? extensionOf(typed.filterIndex) : wxString();
            if (!extension.empty())
                name.SetExt(extension);
        }
        typed.path = name.GetFullPath();
        if (!wxFileName::Exists(typed.path) || replace(typed.path))
        {
            choice = typed;
            return true;
        }
        // No: the dialog again, on the name the user gave, for another one.
        choice = typed;
    }
}

SaveDialogStep_F nativeSaveDialog(wxWindow* parent, const wxString& caption, const wxString& filter)
{
    // Captured by value, because the returned function is called later and possibly several times.
    return [parent, caption, filter](SaveFileChoice_S& choice) {
        wxFileDialog dlg(parent, caption, wxEmptyString, wxEmptyString, filter, wxFD_SAVE);
        if (!choice.path.empty())
            dlg.SetPath(choice.path);
        dlg.SetFilterIndex(choice.filterIndex);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        choice.path = dlg.GetPath();
        choice.filterIndex = dlg.GetFilterIndex();
        return true;
    };
}

bool askReplaceFile(wxWindow* parent, const wxString& path)
{
    CString question;
    loadLangString(kReplaceQuestionText, question);
    return wxMessageBox(path + L"\n" + wxString(question.GetString()), L"Lapmira",
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) == wxYES;
}

bool runSaveFileDialog(wxWindow* parent, const wxString& caption, const wxString& filter,
                       const SaveExtension_F& extensionOf, SaveFileChoice_S& choice)
{
    return chooseSaveFile(nativeSaveDialog(parent, caption, filter), extensionOf,
                          [parent](const wxString& path) { return askReplaceFile(parent, path); }, choice);
}
