#pragma once
// A text one thread writes and another reads.

#include "Platform/mfc/CString.h"

#include <mutex>

class CSharedText
{
public:
    CString get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void set(const CString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }

private:
    mutable std::mutex m_mutex;
    CString m_text;
};
