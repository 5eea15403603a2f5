#include "SportProjMgr.h"

#include <gtest/gtest.h>

namespace
{
struct FakeLabel : statusLabel_V
{
    CString text;
    bool visible = false;
    void setText(const CString& t) override { text = t; }
    void show(bool v) override { visible = v; }
};

struct FakeBar : progressBar_V
{
    int pos = -1;
    bool visible = false;
    void setPos(int p) override { pos = p; }
    void show(bool v) override { visible = v; }
};
}

TEST(SportProjMgrStatus, DoesNothingBeforeTheWindowsAreSetAndMovesAHiddenBar)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    ASSERT_EQ(mgr, CSportProjMgr::getInstance());
    mgr->setProgress(10, L"early");  // no windows yet: no effect, no failure
    mgr->showProgressBar();

    FakeLabel label;
    FakeBar bar;
    mgr->m_pStatusLabel = &label;
    mgr->m_pProgressBar = &bar;
    mgr->showProgressBar();
    EXPECT_TRUE(label.visible && bar.visible);
    mgr->hideProgressBar();
    EXPECT_FALSE(label.visible || bar.visible);
    mgr->setProgress(40, L"Update Tracks");
    EXPECT_EQ(bar.pos, 40);
    EXPECT_EQ(label.text, L"Update Tracks");
    mgr->setStatusText(L"done");
    EXPECT_EQ(label.text, L"done");
    EXPECT_EQ(bar.pos, 40);

    mgr->m_pStatusLabel = nullptr;
    mgr->m_pProgressBar = nullptr;
}
