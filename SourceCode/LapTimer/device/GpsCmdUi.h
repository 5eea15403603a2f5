#pragma once
// What the serial logger's configuration commands need of the GUI: one progress window per
// device operation and message boxes. The commands are handed one by whoever makes them (the
// program a progress window whose work runs on a worker while the GUI thread keeps serving
// events); without one, the work runs on the calling thread with no window and messages go
// through guiServices().

#include "GuiServices.h"
#include "Platform/mfc/CString.h"

#include <functional>
#include <memory>

class gpsProgressWindow_V
{
public:
    virtual ~gpsProgressWindow_V() = default;

    // Every setter may be called from any thread (the device reports on its worker).
    virtual void setCaption(const CString& text) = 0;
    virtual void setButtonText(const CString& text) = 0;
    // Line 1 or 2.
    virtual void setText(int line, const CString& text) = 0;
    virtual void setPosMax(int pos, int maximum) = 0;
    virtual void setPos(int pos) = 0;
    // The button was pressed: the operation is to stop.
    virtual bool isCancelled() const = 0;
    // Out of sight; the texts keep reaching it.
    virtual void hide() = 0;
    // Shows the window and runs the device work, which blocks, off the GUI thread; returns what
    // the work returned. Called on the GUI thread.
    virtual int run(const std::function<int()>& work) = 0;
    // The window goes; the object is not used after this.
    virtual void close() = 0;
};

class gpsCmdUi_V
{
public:
    virtual ~gpsCmdUi_V() = default;
    virtual std::unique_ptr<gpsProgressWindow_V> openProgress() = 0;
    virtual void message(const CString& text, GuiMessageKind_E kind) = 0;
    // The wait cursor, for an operation that has no window to show (on: count up).
    virtual void waitCursor(bool on) = 0;
};

// A progress window of the UI with the string captionId as its title and line 1, the string
// buttonId on its button and, when withRange, a 0 to 100 bar.
std::unique_ptr<gpsProgressWindow_V> openGpsProgress(gpsCmdUi_V& ui, int captionId, int buttonId, bool withRange);

// The default: the work runs at once on the calling thread, nothing is cancelled, messages go
// to guiServices().
class CHeadlessGpsCmdUi : public gpsCmdUi_V
{
public:
    std::unique_ptr<gpsProgressWindow_V> openProgress() override;
    void message(const CString& text, GuiMessageKind_E kind) override;
    void waitCursor(bool) override {}
};
