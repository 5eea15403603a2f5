#include "FrameFileDialogs.h"

#include "FrameCommands.h"
#include "FrameDialogHost.h"
#include "FramePhotoCommands.h"
#include "FrameServices.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "SaveFileDialog.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <glib-object.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{
wxString commandText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.str());
}

bool chooseTrackExportFile(wxWindow* parent, CString& path, int& format)
{
    // The typed name decides the format before the replace question, so the question is about
    // the file that will be written.
    const SaveDialogStep_F native =
        nativeSaveDialog(parent, commandText(kCmdExportTracks), wxString(trackExportFilter().str()));
    const SaveDialogStep_F typed = [native](SaveFileChoice_S& choice) {
        if (!native(choice) || choice.path.empty())
            return false;
        CString name(choice.path.ToStdWstring());
        choice.filterIndex = trackExportFormatOfName(name, choice.filterIndex);
        choice.path = wxString(name.str());
        return true;
    };
    SaveFileChoice_S choice;
    if (!chooseSaveFile(
            typed, [](int filter) { return wxString(trackExportExtension(filter)); },
            [parent](const wxString& file) { return askReplaceFile(parent, file); }, choice))
        return false;
    format = choice.filterIndex;
    path = CString(choice.path.ToStdWstring());
    return true;
}

bool chooseHtmlExportFile(wxWindow* parent, CString& path)
{
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(
            parent, commandText(kCmdExportTracksHtml), L"HTML (*.htm)|*.htm",
            [](int) { return wxString(L"htm"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}

// GTK's folder chooser goes on completing a folder path typed into its location field after the
// user has pressed Return or Open (with the start of its sub-folders' names, or its only
// sub-folder), and answers with that longer path: a folder the user did not type, or none at all.
// What the field held when the user left it or pressed Return is kept, and when the chooser's
// answer only lengthens it, the folder typed is the choice. Reached through GObject signals and
// properties, as the toolkit's headers are not part of the build.
class CTypedFolder
{
public:
    explicit CTypedFolder(wxDirDialog& dialog)
    {
        if (void* widget = dialog.GetHandle())
            g_signal_connect(widget, "set-focus", G_CALLBACK(onSetFocus), this);
        m_pDialog = reinterpret_cast<GObject*>(dialog.GetHandle());
    }
    ~CTypedFolder()
    {
        if (m_pDialog)
            g_signal_handlers_disconnect_by_data(m_pDialog, this);
        if (m_pEntry)
        {
            g_signal_handlers_disconnect_by_data(m_pEntry, this);
            g_object_remove_weak_pointer(m_pEntry, reinterpret_cast<gpointer*>(&m_pEntry));
        }
    }
    CTypedFolder(const CTypedFolder&) = delete;
    CTypedFolder& operator=(const CTypedFolder&) = delete;

    // The folder to take for the chooser's answer `chosen`.
    wxString choice(const wxString& chosen) const
    {
        if (m_typed.empty() || !m_pEntry)
            return chosen;
        wxString typed = wxString::FromUTF8(m_typed);
        if (typed.StartsWith("~/") || typed == "~")
            typed = wxGetHomeDir() + typed.Mid(1);
        if (!wxIsAbsolutePath(typed))
            return chosen;
        // The field now, after the chooser's own completion.
        const std::string now = entryText(m_pEntry);
        if (now.compare(0, m_typed.size(), m_typed) != 0 || !wxDirExists(typed))
            return chosen;
        wxFileName folder = wxFileName::DirName(typed);
        folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        return folder.GetPath();
    }

private:
    static std::string entryText(GObject* entry)
    {
        gchar* text = nullptr;
        g_object_get(entry, "text", &text, nullptr);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }

    // The field's text without a suggestion the chooser put after the cursor, still selected.
    // Return is the user's last word in the field: leaving it afterwards (the chooser closing)
    // finds the chooser's own completion there.
    void keepTyped(bool activated)
    {
        if (!m_pEntry || (m_bActivated && !activated))
            return;
        m_bActivated = m_bActivated || activated;
        gint cursor = 0;
        gint bound = 0;
        gchar* text = nullptr;
        g_object_get(m_pEntry, "cursor-position", &cursor, "selection-bound", &bound, "text", &text, nullptr);
        if (!text)
            return;
        const glong length = g_utf8_strlen(text, -1);
        const gint start = std::min(cursor, bound);
        if (cursor != bound && std::max(cursor, bound) == length)
            *g_utf8_offset_to_pointer(text, start) = '\0';
        m_typed = text;
        g_free(text);
    }

    static void onSetFocus(GObject*, GObject* widget, gpointer self)
    {
        auto* me = static_cast<CTypedFolder*>(self);
        const GType entry = g_type_from_name("GtkEntry");
        if (!widget || !entry || widget == me->m_pEntry ||
            !g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(widget), entry))
            return;
        if (me->m_pEntry)
        {
            g_signal_handlers_disconnect_by_data(me->m_pEntry, me);
            g_object_remove_weak_pointer(me->m_pEntry, reinterpret_cast<gpointer*>(&me->m_pEntry));
        }
        me->m_pEntry = widget;
        g_object_add_weak_pointer(widget, reinterpret_cast<gpointer*>(&me->m_pEntry));
        // Its pop-up list of matches would take the Return meant for the chooser.
        GObject* completion = nullptr;
        g_object_get(widget, "completion", &completion, nullptr);
        if (completion)
        {
            g_object_set(completion, "popup-completion", FALSE, nullptr);
            g_object_unref(completion);
        }
        g_signal_connect(widget, "activate", G_CALLBACK(onActivate), me);
        g_signal_connect(widget, "focus-out-event", G_CALLBACK(onFocusOut), me);
    }
    static void onActivate(GObject*, gpointer self) { static_cast<CTypedFolder*>(self)->keepTyped(true); }
    static gboolean onFocusOut(GObject*, gpointer, gpointer self)
    {
        static_cast<CTypedFolder*>(self)->keepTyped(false);
        return FALSE;
    }

    GObject* m_pDialog = nullptr;
    GObject* m_pEntry = nullptr;
    std::string m_typed;
    bool m_bActivated = false;
};

// The folder the chooser last gave in this run: the next choice starts there.
wxString& lastPhotoFolder()
{
    static wxString folder;
    return folder;
}

bool choosePhotoFolder(wxWindow* parent, CString& folder)
{
    // A real folder to start in (the last one chosen, else home): opened on its list of recent
    // files the chooser has no folder to choose, and its Open does nothing.
    wxString start = wxDirExists(lastPhotoFolder()) ? lastPhotoFolder() : wxGetHomeDir();
    for (;;)
    {
        wxDirDialog dlg(parent, commandText(kCmdAddPhotosFromFolder), start,
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        const CTypedFolder typed(dlg);
        const auto opened = std::filesystem::file_time_type::clock::now();
        if (dlg.ShowModal() != wxID_OK)
            return false;
        const wxString chosen = typed.choice(dlg.GetPath());
        // The chooser makes the folder its completion names when it is not there: made while it
        // was open and left empty, it goes again, as the user chose the folder typed.
        const std::filesystem::path completed(dlg.GetPath().utf8_string());
        std::error_code ec;
        if (chosen != dlg.GetPath() && std::filesystem::is_directory(completed, ec) &&
            std::filesystem::is_empty(completed, ec) && std::filesystem::last_write_time(completed, ec) >= opened)
            std::filesystem::remove(completed, ec);
        if (wxDirExists(chosen))
        {
            lastPhotoFolder() = chosen;
            folder = CString(chosen.ToStdWstring());
            return true;
        }
        // The chooser answered with a folder that is not there: shown again on the part of it
        // that is, so the user picks from what exists.
        wxFileName there = wxFileName::DirName(chosen);
        while (there.GetDirCount() > 0 && !wxDirExists(there.GetPath()))
            there.RemoveLastDir();
        start = wxDirExists(there.GetPath()) ? there.GetPath() : wxGetHomeDir();
    }
}

bool chooseKmzFile(wxWindow* parent, CString& path)
{
    SaveFileChoice_S choice;
    if (!runSaveFileDialog(
            parent, commandText(kCmdExportKmz), wxString(kmzExportFilter().str()),
            [](int) { return wxString(L"kmz"); }, choice))
        return false;
    path = CString(choice.path.ToStdWstring());
    return true;
}
} // namespace

void installFrameFileDialogs(FrameServices_S& services)
{
    services.chooseTrackExportFile = [](frameDialogHost_V& frame, CString& path, int& format) {
        return chooseTrackExportFile(frame.dialogParent(), path, format);
    };
    services.chooseHtmlExportFile = [](frameDialogHost_V& frame, CString& path) {
        return chooseHtmlExportFile(frame.dialogParent(), path);
    };
    services.choosePhotoFolder = [](frameDialogHost_V& frame, CString& folder) {
        return choosePhotoFolder(frame.dialogParent(), folder);
    };
    services.chooseKmzFile = [](frameDialogHost_V& frame, CString& path) {
        return chooseKmzFile(frame.dialogParent(), path);
    };
}
