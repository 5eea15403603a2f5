#pragma once
// The progress window for work on the GUI thread that only lets events through now and then:
// made at show, without a Cancel button, repainted whenever the caller lets events through.
// GUI thread only.

#include "Platform/mfc/CString.h"

class CPDlg;

class CPDlgLocal
{
public:
    CPDlgLocal();
    ~CPDlgLocal();
    CPDlgLocal(const CPDlgLocal&) = delete;
    CPDlgLocal& operator=(const CPDlgLocal&) = delete;

    void show();
    void setCaption(const CString& text);
    void setText(int line, const CString& text);
    // The maximum is always kept; the position only once the window exists.
    void setPosMax(int pos, int maximum);
    void setPos(int pos);
    void close();

    CPDlg* dialog() const { return m_pDlg; }

private:
    CPDlg* m_pDlg;
    int m_nMax = 100;
};
