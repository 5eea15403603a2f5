#pragma once
// The project library: one object for the whole program. For now it answers where the data
// folder lies; the projects it opens come later.

#include "Platform/mfc/CString.h"

class hxlLib_C
{
public:
    hxlLib_C() = default;
    hxlLib_C(const hxlLib_C&) = delete;
    hxlLib_C& operator=(const hxlLib_C&) = delete;

    // "Lapmira" in the user's documents folder, created when missing, without a trailing
    // separator. Reads no member, so any thread may call it.
    CString getDataFolder() const;
};

hxlLib_C& getHxlLib();
