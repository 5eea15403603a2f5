#pragma once
// The real windows of the exchange-file import: the session chooser in its package mode, the
// type-setting dialog with "Roadbook", the wait cursor and the shared progress bar. GUI thread
// only.

#include "ExchangeImport.h"

class wxWindow;

class CExchangeImportDialogs : public exchangeImportUi_V
{
public:
    explicit CExchangeImportDialogs(wxWindow* parent) : m_pParent(parent) {}
    ~CExchangeImportDialogs() override;

    void withPackageChooser(const std::function<void(sessionChooser_V&)>& use) override;
    bool chooseRaceType(int& raceType) override;
    void setBusy(bool busy) override;
    void setProgress(int percent) override;

private:
    wxWindow* m_pParent;
    int m_nBusy = 0;
};
