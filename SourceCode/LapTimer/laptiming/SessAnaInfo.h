#pragma once
// The identifying rows an analysis run writes into its session-analysis file at set-up.

#include "Platform/mfc/CString.h"

struct SessAnaInfo_S
{
    bool bOfficial = false;
    CString id;
    CString name;
    CString uDate;
    CString raceType; // "Circuit" or "Drag"
    CString type;
};
