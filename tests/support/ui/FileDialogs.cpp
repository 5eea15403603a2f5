#include "support/ui/FileDialogs.h"

#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <chrono>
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
} // namespace testenv
