#pragma once
// A record of four path texts; the fourth is the root that join() builds paths below.

#include "zqString.h"

class zqPathSet_C
{
public:
    zqPathSet_C() = default;
    void set(int index, const wchar_t* path);

    const wchar_t* third() const { return m_paths[2].c_str(); }
    // The fourth text, then the folder name and a '/' when given, then the file name when
    // given, in a per-thread text valid until the next call.
    const wchar_t* join(const wchar_t* folder, const wchar_t* fileName) const;

private:
    zqString_C m_paths[4];
};
