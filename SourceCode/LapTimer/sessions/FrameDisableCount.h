#pragma once
// The main window is disabled while a device import, a batch re-analysis or a legacy
// conversion runs. Each holds the window through this count, so the end of one never enables
// the window while another still runs.

#include <mutex>

// The window side: enable or disable the main window. Called from whichever thread releases or
// takes the first hold; the GUI side hands the change to its own thread.
class frameWindow_V
{
public:
    virtual ~frameWindow_V() = default;
    virtual void enableFrame(bool enable) = 0;
};

class CFrameDisableCount
{
public:
    void setWindow(frameWindow_V* window)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pWindow = window;
    }
    // The first hold disables the window.
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_nCount++ == 0 && m_pWindow)
            m_pWindow->enableFrame(false);
    }
    // The last release enables it again; a release without a hold changes nothing.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_nCount == 0)
            return;
        if (--m_nCount == 0 && m_pWindow)
            m_pWindow->enableFrame(true);
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nCount;
    }

private:
    mutable std::mutex m_lock;
    frameWindow_V* m_pWindow = nullptr;
    int m_nCount = 0;
};
