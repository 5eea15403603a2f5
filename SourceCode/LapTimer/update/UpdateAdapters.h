#pragma once
// The real forms of what the catalogue update and the downloads are handed: files fetched over
// the web client's one transfer layer, and the sport manager's shared progress bar and status
// text.

#include "CatalogueFetch.h"

#include <atomic>

class CWebFileFetcher : public trackFileFetcher_V
{
public:
    // `cancel` (may be null) stops a running transfer when set.
    explicit CWebFileFetcher(const std::atomic<bool>* cancel = nullptr) : m_pCancel(cancel) {}
    bool fetchToFile(const CString& address, const CString& path) override;

private:
    const std::atomic<bool>* m_pCancel;
};

class CSportProgress : public sharedProgress_V
{
public:
    void showProgress() override;
    void setProgress(int position, const CString& text) override;
    void hideProgress() override;
};
