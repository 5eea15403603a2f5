#pragma once
// What the catalogue update needs from above the stores: a way to fetch a track's files and the
// shared progress display. The stores hold no web client; the caller hands both in.

#include "Platform/mfc/CString.h"

class trackFileFetcher_V
{
public:
    virtual ~trackFileFetcher_V() = default;
    // Fetches `address` into `path`; true when the whole file arrived. An existing file is
    // replaced only by a complete one.
    virtual bool fetchToFile(const CString& address, const CString& path) = 0;
};

// The main window's shared progress bar and status text, as workers drive it.
class sharedProgress_V
{
public:
    virtual ~sharedProgress_V() = default;
    virtual void showProgress() = 0;
    // position 0 to 100.
    virtual void setProgress(int position, const CString& text) = 0;
    virtual void hideProgress() = 0;
};
