#pragma once
// The progress window a command shows on a thread of its own while it works (a merge, a KMZ
// export); the factory is a slot of the commands' services (ProjectServices_S::progress), which
// the GUI fills and tests fill with a scripted one.

#include "Platform/mfc/CString.h"

#include <functional>
#include <memory>

class cmdProgress_V
{
public:
    virtual ~cmdProgress_V() = default;
    virtual void show(const CString& caption) = 0;
    // line 1 or 2.
    virtual void setText(int line, const CString& text) = 0;
    virtual void setPos(int position) = 0;
    virtual bool isCancelled() = 0;
    virtual void close() = 0;
};

using CmdProgressFactory = std::function<std::unique_ptr<cmdProgress_V>()>;
