#pragma once
// The main window.

#include <wx/frame.h>

extern const wchar_t* const kMainWindowTitle;

class CMainFrame : public wxFrame
{
public:
    CMainFrame();

private:
    void OnClose(wxCloseEvent& event);
};
