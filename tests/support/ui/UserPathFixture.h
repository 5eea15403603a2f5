#pragma once
// The program as a user meets it: the real main frame with every service the application
// installs at start-up (the same installProgramServices() call), on real stores in the test's
// temp HOME. Only the outside world is simulated by the tests that use it (drives, loggers, a
// web service, helper programs on PATH); nothing the program fills itself is filled here.

#include "support/ui/FrameFixture.h"

namespace testenv
{
class UserPathFixture : public FrameFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The sport database as the program's start opens it (the project library, the manager on a
    // new temporary folder); closed again at TearDown. Call it again for a later run's start.
    void startSportDatabase();

private:
    bool m_bSportDatabase = false;
};
} // namespace testenv
