#pragma once
// The status bar's text label and progress bar as the toolkit-free code sees them. The status
// bar panel implements these over its controls; since workers call them, an implementation
// hands each change to the GUI thread itself.

#include "Platform/mfc/CString.h"

class statusLabel_V
{
public:
    virtual ~statusLabel_V() = default;
    virtual void setText(const CString& text) = 0;
    virtual void show(bool visible) = 0;
};

class progressBar_V
{
public:
    virtual ~progressBar_V() = default;
    virtual void setPos(int position) = 0;
    virtual void show(bool visible) = 0;
};
