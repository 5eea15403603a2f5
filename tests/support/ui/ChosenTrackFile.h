#pragma once
// The track commands' file dialogs answered with one path the test chose, as the user picks it.

#include "TrackDialogServices.h"

#include <utility>

namespace testenv
{
class ChosenTrackFile : public trackCommandUi_V
{
public:
    explicit ChosenTrackFile(CString chosen) : m_chosen(std::move(chosen)) {}
    bool chooseTrackFileToImport(CString& path) override
    {
        path = m_chosen;
        return true;
    }
    bool chooseTrackExportPath(bool, CString& path) override
    {
        path = m_chosen;
        return true;
    }

private:
    CString m_chosen;
};
} // namespace testenv
