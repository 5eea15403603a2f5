#pragma once
// The application-wide sport project manager. So far it carries the shared status text and
// progress bar that every long task reports into.

#include "StatusWindows.h"

class CSportProjMgr
{
public:
    static CSportProjMgr* getInstance();

    // Each does nothing while the status bar panel has not set its windows yet.
    void setProgress(int position, CString text);
    void setStatusText(CString text);
    void showProgressBar();
    void hideProgressBar();

    // Set by the status bar panel while it initialises; not owned.
    statusLabel_V* m_pStatusLabel = nullptr;
    progressBar_V* m_pProgressBar = nullptr;

private:
    CSportProjMgr() = default;
};
