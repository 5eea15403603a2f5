#pragma once
// The WiFi window's pages in a real frame against the simulated WiFi logger: the program's
// messages go to a fake and the sport manager's progress bar records what it is told.

#include "StatusWindows.h"

#include "support/FakeGuiServices.h"
#include "support/WifiLoggerFixture.h"

#include <vector>

class wxFrame;

namespace testenv
{
class RecordingBar : public progressBar_V
{
public:
    void setPos(int position) override { m_positions.push_back(position); }
    void show(bool visible) override { m_bShown = visible; }
    std::vector<int> m_positions;
    bool m_bShown = false;
};

class WifiPageFixture : public WifiLoggerFixture
{
protected:
    // The bar installed and the frame shown.
    void SetUp() override;
    void TearDown() override;

    FakeGuiServices m_gui;
    CScopedGuiServices m_guiScope{m_gui};
    RecordingBar m_bar;
    wxFrame* m_pFrame = nullptr;
};
} // namespace testenv
