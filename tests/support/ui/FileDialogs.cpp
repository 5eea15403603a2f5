#include "support/ui/FileDialogs.h"

#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace testenv
{
void acceptFileDialog(wxDialog& dialog, const wxString& path, int filterIndex)
{
    auto* files = dynamic_cast<wxFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr) << "not a file dialog: " << dialog.GetTitle().utf8_string();
    if (filterIndex >= 0 && files->GetFilterIndex() != filterIndex)
    {
        // A new filter changes the extension of the name shown, in the chooser's own time: the
        // name is typed after that, as a user would.
        files->SetFilterIndex(filterIndex);
        pumpUntil([&] { return files->GetFilterIndex() == filterIndex; });
        pumpFor(std::chrono::milliseconds(100));
    }
    // The native chooser takes its folder in its own time, and once it has it, it completes a
    // name that begins an existing file's name ("trip" to "trip.gpx") while it waits: the name is
    // typed again and OK pressed at once, as a user who types fast does.
    wxFileName typed(path);
    typed.MakeAbsolute();
    files->SetPath(path);
    bool exact = false;
    const auto start = std::chrono::steady_clock::now();
    while (!(exact = files->GetPath() == typed.GetFullPath()) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    {
        pumpFor(std::chrono::milliseconds(50));
        files->SetPath(path);
    }
    EXPECT_TRUE(exact) << files->GetPath().utf8_string() << " for " << path.utf8_string();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(files);
    files->ProcessWindowEvent(ok);
}

void acceptDirDialog(wxDialog& dialog, const wxString& folder)
{
    auto* dirs = dynamic_cast<wxDirDialog*>(&dialog);
    ASSERT_NE(dirs, nullptr) << "not a folder dialog: " << dialog.GetTitle().utf8_string();
    // The native chooser goes into the folder in its own time, and the toolkit cannot tell when:
    // the chooser itself is asked, through the GTK library the toolkit has loaded (no GTK headers
    // in the tests).
    using CurrentFolder_F = char* (*)(void*);
    using Free_F = void (*)(void*);
    const auto currentFolder =
        reinterpret_cast<CurrentFolder_F>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    const auto release = reinterpret_cast<Free_F>(dlsym(RTLD_DEFAULT, "g_free"));
    ASSERT_TRUE(currentFolder && release) << "no native folder chooser";
    wxFileName wanted = wxFileName::DirName(folder);
    wanted.MakeAbsolute();
    const wxString want = wanted.GetPath();
    auto shown = [&] {
        char* now = currentFolder(dirs->GetHandle());
        const wxString path = now ? wxString::FromUTF8(now) : wxString();
        release(now);
        return path;
    };
    dirs->SetPath(want);
    const bool there = pumpUntil([&] { return shown() == want; }, std::chrono::seconds(5));
    EXPECT_TRUE(there) << shown().utf8_string() << " for " << want.utf8_string();
    // The chooser's Select button, as its own response handler takes it.
    dirs->GTKOnAccept();
    EXPECT_EQ(dirs->GetPath(), want);
}
} // namespace testenv
