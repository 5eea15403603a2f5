#pragma once
// The export wizard: the file type on the first page, the sessions on the second (the sport
// users' tracks for the track file), and the export itself the moment the last page becomes
// active, which then shows how it went. The main frame opens it with the sessions selected in
// the record list (runExportWizard).

#include "ExportResult.h"

#include "Platform/mfc/CString.h"

#include <wx/wizard.h>

#include <functional>
#include <vector>

class CExportWizardWelcomeDlg;
class CWizardSelTrack;
class CWizardSelLap;
class CExportWizardHtmlPreviewDlg;
class CExportWizardFinishDlg;
class CSportTrack;
class hxlLine_C;

class CExportWizard : public wxWizard
{
public:
    CExportWizard(wxWindow* parent, const wxString& caption);
    CExportWizard(wxWindow* parent, int captionId);

    // The sessions to tick (decimal ids; not owned, must outlive the run; null: none). Call once
    // before run().
    void setExportData(const std::vector<CString>* ids);
    // Runs the wizard modally; true when it ended with Finish.
    bool run();

    // Performs the chosen export; run when the last page becomes active.
    void runExport();
    // Opens the exported file when its format offers that and the user asked for it.
    void openExportedFile();
    // The tracks ticked on the track page, and their line objects (a track without one is left
    // out); both return the count.
    int collectCheckedTracks(std::vector<CSportTrack*>& tracks) const;
    int collectCheckedTrackLines(std::vector<hxlLine_C*>& lines) const;

    const CString& exportPath() const { return m_strExportPath; }
    // What the last export did (EXPORT_NOTHING before one ran or when it was cancelled).
    const ExportResult_S& lastResult() const { return m_lastResult; }
    CExportWizardWelcomeDlg* welcomePage() const { return m_pWelcome; }
    CWizardSelTrack* sessionPage() const { return m_pSession; }
    CWizardSelLap* trackPage() const { return m_pLap; }
    CExportWizardHtmlPreviewDlg* previewPage() const { return m_pPreview; }
    CExportWizardFinishDlg* finishPage() const { return m_pFinish; }

    // What the wizard asks of the user; tests replace them. The save path: empty for cancel.
    std::function<wxString(wxWindow* parent, const wxString& filter, const wxString& extension)>
        m_fnChooseSavePath;
    std::function<void(wxWindow* parent, const wxString& text)> m_fnShowMessage;
    // Before an existing file is replaced: true to replace it.
    std::function<bool(wxWindow* parent, const wxString& path)> m_fnConfirmReplace;
    // The KML lap choice: false for cancel; states are read back on OK.
    std::function<bool(wxWindow* parent, const std::vector<wxString>& lines, std::vector<bool>& states)>
        m_fnChooseLaps;

private:
    void build();
    void onBeforePageChanged(wxWizardEvent& event);
    void onPageChanging(wxWizardEvent& event);
    void onPageChanged(wxWizardEvent& event);
    void onFinished(wxWizardEvent& event);
    void endWizard(int code);
    bool chooseKmlLapsInto(std::vector<CString>& ids, std::vector<CString>& laps);
    // The save dialog with the format's filter; empty for cancel. The default extension is
    // added when the user typed none; an existing file is replaced only when the user agrees.
    wxString chooseSavePath(const CString& filter, const CString& extension);
    // Each false when the user cancelled on the way (the wizard has ended then).
    bool exportTracks(const CString& filter, const CString& extension);
    bool exportSessions(int format, const CString& filter, const CString& extension);
    void showOutcome();

    CExportWizardWelcomeDlg* m_pWelcome = nullptr;
    CWizardSelTrack* m_pSession = nullptr;
    CWizardSelLap* m_pLap = nullptr;
    CExportWizardHtmlPreviewDlg* m_pPreview = nullptr;
    CExportWizardFinishDlg* m_pFinish = nullptr;
    CString m_strExportPath;
    ExportResult_S m_lastResult;
    bool m_bExported = false;
};

// The main frame's entry: the wizard over the given selected sessions, run modally. Returns
// whether it ended with Finish (the frame does not need it).
bool runExportWizard(wxWindow* parent, const std::vector<CString>& selectedSessionIds);
