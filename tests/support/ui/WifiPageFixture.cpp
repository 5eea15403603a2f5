#include "support/ui/WifiPageFixture.h"

#include "SportProjMgr.h"

#include <wx/frame.h>

namespace testenv
{
void WifiPageFixture::SetUp()
{
    CSportProjMgr::getInstance()->m_pProgressBar = &m_bar;
    m_pFrame = new wxFrame(nullptr, wxID_ANY, "window");
    m_pFrame->Show();
}

void WifiPageFixture::TearDown()
{
    // At once, not at the next idle: the pages use the client, which goes with the fixture.
    delete m_pFrame;
    CSportProjMgr::getInstance()->m_pProgressBar = nullptr;
    WifiLoggerFixture::TearDown();
}
} // namespace testenv
