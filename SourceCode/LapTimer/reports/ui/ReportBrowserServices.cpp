/*
 * Fills the empty dialog entries of the session browser's service table with lambdas. The two list
 * choosers run a modal dialog on the caller's list and write the result back after OK, returning
 * false otherwise. The comparison entry instead wires a set of hooks to the asking frame and
 * passes them with the current session to selectCompareSessions, which drives the steps.
 */
#include "ReportBrowserServices.h"

#include "BrowserServices.h"
#include "CompareSessionChoice.h"
#include "DlgMultiCondition.h"
#include "DragConditionRules.h"
#include "GuiServices.h"
#include "LangString.h"
#include "SelectIgnoreDlg.h"
#include "SelectTrackDlg.h"
#include "SessListDb.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <memory>

namespace
{
wxWindow* dialogParent()
{
    // Looked up each time a dialog opens, so installing the services needs no window yet; null
    // without an application object.
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

void installReportBrowserServices(BrowserServices_S& s)
{
    if (!s.chooseDragConditions)
        s.chooseDragConditions = [](std::vector<DragCondition_S>& conditions) {
            CDlgMultiCondition dlg(conditions.data(), static_cast<int>(conditions.size()), dialogParent());
            if (dlg.ShowModal() != wxID_OK)
                return false;
            Condition_S chosen[4];
            int count = 0;
            dlg.getSelectedConditions(chosen, &count);
            // The choice is already copied into the local array here, because the dialog was built
            // over this vector's own storage and clearing sooner would pull that away.
            conditions.clear();
            for (int i = 0; i < count; ++i)
                conditions.push_back(dragConditionOf(chosen[i]));
            return true;
        };
    if (!s.chooseIgnoredLaps)
        s.chooseIgnoredLaps = [](const std::vector<CString>& lines, std::vector<bool>& flags) {
            CSessListDb* store = CSessListDb::getInstance();
            CSelectIgnoreDlg dlg(lines, flags, store ? store->getCurSession() : nullptr, dialogParent());
            if (dlg.ShowModal() != wxID_OK)
                return false;
            dlg.grid()->getCheckedList(flags);
            return true;
        };
    if (!s.chooseCompareSessions)
        s.chooseCompareSessions = [](browserFrame_V& frame, int sessId) {
            CSessListDb* store = CSessListDb::getInstance();
            SessList_S* session = store ? store->getCurSession() : nullptr;
            // The panel's session must still be the store's current one: asked for session 7 while
            // 9 is current, nothing opens.
            if (!session || session->id != sessId)
                return;
            // The hooks capture the frame and the local cursor holder by reference, so they must
            // not be kept beyond this call.
            CompareChoiceHooks_S hooks;
            hooks.finishReanalysis = [&frame] { frame.finishSessionBatchCalc(); };
            hooks.message = [](int textId, bool information) {
                CString text;
                loadLangString(textId, text);
                guiServices().messageBox(text, information ? kGuiMessageInformation : kGuiMessagePlain);
            };
            hooks.chooseSessions = [](const std::vector<SessList_S>& candidates, int& comp1, int& comp2) {
                CSelectTrackDlg dlg(candidates.data(), static_cast<int>(candidates.size()), false,
                                    dialogParent());
                dlg.m_nPromptId = 627;
                dlg.setCheckedSessions(comp1, comp2);
                if (dlg.ShowModal() != wxID_OK)
                    return false;
                dlg.getCheckedSessions(&comp1, &comp2);
                return true;
            };
            hooks.rebuildCompareInfos = [&frame](const SessList_S& chosen) {
                frame.rebuildCompareInfos(&chosen);
            };
            // wxBusyCursor shows the wait cursor for as long as it lives: busy(true) creates it,
            // busy(false) destroys it, and leaving the lambda ends it in any case.
            std::unique_ptr<wxBusyCursor> wait;
            hooks.busy = [&wait](bool busy) {
                if (busy)
                    wait = std::make_unique<wxBusyCursor>();
                else
                    wait.reset();
            };
            selectCompareSessions(session, hooks, -1);
        };
}
