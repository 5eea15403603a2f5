/*
 * Ends the worker and switches the owner window between busy and free; the stop flag is raised
 * before the join, so the wait is short.
 */
#include "WebTask.h"

#include <wx/button.h>
#include <wx/utils.h>

CWebTask::~CWebTask()
{
    m_alive.end();
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_bBusy)
        wxEndBusyCursor();
}

void CWebTask::setBusy(bool busy)
{
    m_bBusy = busy;
    if (busy)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
    for (wxWindow* child : m_owner->GetChildren())
        if (dynamic_cast<wxButton*>(child))
            child->Enable(!busy);
}
