#include "SportProjMgr.h"

CSportProjMgr* CSportProjMgr::getInstance()
{
    static CSportProjMgr instance;
    return &instance;
}

void CSportProjMgr::setProgress(int position, CString text)
{
    if (m_pProgressBar)
        m_pProgressBar->setPos(position);
    if (m_pStatusLabel)
        m_pStatusLabel->setText(text);
}

void CSportProjMgr::setStatusText(CString text)
{
    if (m_pStatusLabel)
        m_pStatusLabel->setText(text);
}

void CSportProjMgr::showProgressBar()
{
    if (m_pProgressBar)
        m_pProgressBar->show(true);
    if (m_pStatusLabel)
        m_pStatusLabel->show(true);
}

void CSportProjMgr::hideProgressBar()
{
    if (m_pProgressBar)
        m_pProgressBar->show(false);
    if (m_pStatusLabel)
        m_pStatusLabel->show(false);
}
