/*
 * Hands file fetches to the web client and progress calls to the sport manager; an address that
 * isWebAddress rejects fails without a transfer, and progress calls do nothing while there is no
 * manager instance.
 */
#include "UpdateAdapters.h"

#include "Download.h"
#include "GuiServices.h"
#include "SportProjMgr.h"

bool CWebFileFetcher::fetchToFile(const CString& address, const CString& path)
{
    return isWebAddress(address) && downloadToFile(address.str(), path.str(), {}, m_pCancel);
}

void CSportProgress::showProgress()
{
    if (CSportProjMgr* mgr = CSportProjMgr::getInstance())
        mgr->showProgressBar();
}

void CSportProgress::setProgress(int position, const CString& text)
{
    if (CSportProjMgr* mgr = CSportProjMgr::getInstance())
        mgr->setProgress(position, text);
}

void CSportProgress::hideProgress()
{
    if (CSportProjMgr* mgr = CSportProjMgr::getInstance())
        mgr->hideProgressBar();
}
