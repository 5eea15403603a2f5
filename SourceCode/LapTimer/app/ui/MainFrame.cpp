#include "MainFrame.h"

#include "cyclingApp.h"

const wchar_t* const kMainWindowTitle = L"Kelvra - Lapmira Version 3.99.830";

CMainFrame::CMainFrame() : wxFrame(nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition, wxSize(1280, 800))
{
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    event.Skip();
}
