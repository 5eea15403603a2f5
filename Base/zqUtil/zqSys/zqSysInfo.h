#pragma once
// The program-information record. Only one may exist in a program: a second construction
// raises the fatal assertion.

class zqSysInfo_C
{
public:
    zqSysInfo_C();
    ~zqSysInfo_C();
    zqSysInfo_C(const zqSysInfo_C&) = delete;
    zqSysInfo_C& operator=(const zqSysInfo_C&) = delete;

    void init();

    // Null when a part could not be had.
    const wchar_t* date() const { return m_pDate; }
    const wchar_t* noticeText() const { return m_pNoticeText; }
    const wchar_t* programName() const { return m_pProgramName; }
    const wchar_t* programFolder() const { return m_pProgramFolder; }

private:
    void freeTexts();

    wchar_t* m_pDate = nullptr;
    wchar_t* m_pNoticeText = nullptr;
    wchar_t* m_pProgramName = nullptr;
    wchar_t* m_pProgramFolder = nullptr;
};
