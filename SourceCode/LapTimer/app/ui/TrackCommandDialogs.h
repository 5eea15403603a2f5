#pragma once
// The main window's file choices for the track and beacon commands.

#include "TrackCommandUi.h"

class wxWindow;

class CTrackCommandDialogs : public trackCommandUi_V
{
public:
    explicit CTrackCommandDialogs(wxWindow* parent) : m_pParent(parent) {}
    bool chooseTrackFileToImport(CString& path) override;
    bool chooseTrackExportPath(bool roadbook, CString& path) override;

private:
    wxWindow* m_pParent;
};
