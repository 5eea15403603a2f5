#pragma once
// The shared progress bar as a list of what it was told: "show", "<position> <text>", "hide".

#include "CatalogueFetch.h"

#include "Platform/Utf.h"

#include <string>
#include <vector>

namespace testenv
{
class RecordingProgress : public sharedProgress_V
{
public:
    void showProgress() override { m_events.push_back("show"); }
    void setProgress(int position, const CString& text) override
    {
        m_events.push_back(std::to_string(position) + " " + plat::wideToUtf8(text.str()));
    }
    void hideProgress() override { m_events.push_back("hide"); }
    std::vector<std::string> m_events;
};
} // namespace testenv
