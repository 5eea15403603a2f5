#pragma once
// The update check's windows on the program's progress message box: a modeless box in
// progress mode that the check's steps drive from its worker, and question boxes run modally
// on the GUI thread while the worker waits for the answer (Yes/No in mode 1, a notice with
// Confirm in mode 2, with the "Update Details" link in mode 3). The application installs one
// CCheckDialogs as the frame's checkWindows.

#include "CheckedDownload.h"

#include <memory>

class wxWindow;

class CCheckDialogs : public checkWindows_V
{
public:
    // The boxes belong to the program's main window (its top window) when there is one.
    std::unique_ptr<checkProgress_V> makeProgress(bool shown) override;
    std::unique_ptr<checkQuestion_V> makeQuestion() override;
};
