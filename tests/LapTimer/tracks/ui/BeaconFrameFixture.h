#pragma once
// The real frame for the beacon page's tests: the lap page's panels they do not look at are
// stand-ins, and what a test installs in the track command services and the current session is
// gone after it.

#include "LangString.h"
#include "LapMainPage.h"
#include "SessListDb.h"
#include "TrackCommandUi.h"

#include "support/ui/FrameFixture.h"

namespace testenv
{
class BeaconFrameFixture : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        standIns(createPlaceholderPanel);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        standIns(nullptr);
        CSessListDb::getInstance()->setCurSession(0);
    }
    static wxString lang(int id)
    {
        CString text;
        loadLangString(id, text);
        return wxString(text.GetString());
    }

private:
    static void standIns(decltype(&createPlaceholderPanel) create)
    {
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, create);
    }
};
} // namespace testenv
