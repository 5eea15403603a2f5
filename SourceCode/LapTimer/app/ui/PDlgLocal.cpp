/*
 * Drives one CPDlg whose window does not exist until show creates it; a caption set earlier is
 * kept in the dialog's member meanwhile.
 */
#include "PDlgLocal.h"

#include "PDlg.h"

CPDlgLocal::CPDlgLocal() : m_pDlg(new CPDlg(nullptr)) {}

CPDlgLocal::~CPDlgLocal()
{
    close();
}

void CPDlgLocal::show()
{
    if (!m_pDlg || !m_pDlg->createWindow())
        return;
    m_pDlg->showCancelButton(false);
    m_pDlg->Show();
}

void CPDlgLocal::setCaption(const CString& text)
{
    if (!m_pDlg)
        return;
    m_pDlg->m_strCaption = text;
    if (m_pDlg->hasWindow())
        m_pDlg->SetTitle(text.GetString());
}

void CPDlgLocal::setText(int line, const CString& text)
{
    if (!m_pDlg || (line != 1 && line != 2))
        return;
    (line == 1 ? m_pDlg->m_strLine1 : m_pDlg->m_strLine2) = text;
    m_pDlg->setLineText(line, text);
}

void CPDlgLocal::setPosMax(int pos, int maximum)
{
    m_nMax = maximum;
    if (m_pDlg && m_pDlg->hasWindow())
        m_pDlg->setProgress(pos, maximum);
}

void CPDlgLocal::setPos(int pos)
{
    setPosMax(pos, m_nMax);
}

void CPDlgLocal::close()
{
    if (!m_pDlg)
        return;
    // Destroy lets wxWidgets delete a created window once its pending events are handled; without
    // a window, the object is deleted directly.
    if (m_pDlg->hasWindow())
        m_pDlg->Destroy();
    else
        delete m_pDlg;
    // Null makes a repeated close, such as the destructor's, do nothing.
    m_pDlg = nullptr;
}
