#include "ModalStack.h"

#include "DebugLog.h"

#include <wx/dialog.h>

#include <glib-object.h>

#include <algorithm>

namespace
{
// GTK's own code for a dialog's Cancel (GTK_RESPONSE_CANCEL); the toolkit's headers are not
// part of the build, only GObject's.
constexpr int kGtkResponseCancel = -6;

// A native GTK dialog (wxMessageDialog on GTK) runs gtk_dialog_run instead of a wx loop: it
// ends with a "response", which is what its own Cancel button sends.
bool endNativeDialog(wxDialog* dialog)
{
    auto* widget = reinterpret_cast<GTypeInstance*>(dialog->GetHandle());
    const GType gtkDialog = g_type_from_name("GtkDialog");
    if (!widget || !gtkDialog || !g_type_check_instance_is_a(widget, gtkDialog))
        return false;
    g_signal_emit_by_name(widget, "response", kGtkResponseCancel);
    return true;
}
} // namespace

CModalStack::CModalStack()
{
    Register();
}

CModalStack::~CModalStack()
{
    Unregister();
}

int CModalStack::Enter(wxDialog* dialog)
{
    if (m_bRefuseNew)
        return wxID_CANCEL;
    m_open.push_back(dialog);
    return wxID_NONE;
}

void CModalStack::Exit(wxDialog* dialog)
{
    const auto it = std::find(m_open.rbegin(), m_open.rend(), dialog);
    if (it != m_open.rend())
        m_open.erase(std::next(it).base());
    if (m_pAsked == dialog)
        m_pAsked = nullptr;
}

bool CModalStack::endInnermost()
{
    if (m_open.empty())
        return false;
    wxDialog* dialog = m_open.back();
    if (dialog == m_pAsked)
        return true;
    m_pAsked = dialog;
    if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else if (!endNativeDialog(dialog))
        writeDebugLog(L"[CModalStack] a modal window of unknown kind does not end\n");
    return true;
}
