#pragma once
// What the package import asks of the user interface: the chooser dialog in its package mode.
// The GUI installs the real dialog behind this; tests answer with a scripted fake.

#include "Platform/mfc/CString.h"

#include <vector>

class sessionChooser_V
{
public:
    virtual ~sessionChooser_V() = default;

    // Lists the summaries summary_0.txt, summary_1.txt, ... of `folder` (which ends with a
    // separator), with `packagePath` in the title, and lets the user tick sessions and edit each
    // one's Racer and Note. On Save it appends, for each ticked row in row order, its index as
    // "%d" to `indexes` and its texts to `racers` and `notes`, and returns true (also with no row
    // ticked); Cancel returns false.
    virtual bool choosePackageSessions(const CString& folder, const CString& packagePath,
                                       std::vector<CString>& indexes, std::vector<CString>& racers,
                                       std::vector<CString>& notes) = 0;
    // The race type chosen for every session of the package, as a session list code (0 to 3
    // the circuit categories, 4 drag, 5 data log, 6 rally). Called once, after a Save.
    virtual int getRaceType() = 0;
};
