/*
 * Supplies fixed date and notice texts and finds the running program's name and folder through
 * /proc/self/exe. Construction runs init, which frees the old texts before it sets new ones, so it
 * can be called again.
 */
#include "zqSysInfo.h"

#include "zqAssert.h"
#include "zqPath.h"
#include "zqStrFuncs.h"

#include "Platform/Utf.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Raised by every construction and never lowered.
std::atomic<int> g_instances{0};
constexpr int kSecondInstanceLine = 41;

wchar_t* dupOrNull(const std::wstring& text)
{
    return text.empty() ? nullptr : strDupW(text.c_str());
}
} // namespace

zqSysInfo_C::zqSysInfo_C()
{
    if (g_instances.fetch_add(1) != 0)
        assertFailed(__FILE__, kSecondInstanceLine);
    init();
}

zqSysInfo_C::~zqSysInfo_C()
{
    freeTexts();
}

void zqSysInfo_C::freeTexts()
{
    for (wchar_t** text : {&m_pDate, &m_pNoticeText, &m_pProgramName, &m_pProgramFolder})
    {
        std::free(*text);
        *text = nullptr;
    }
}

void zqSysInfo_C::init()
{
    freeTexts();
    m_pNoticeText = strDupW(L"Lapmira base library");
    m_pDate = strDupW(L"2006/07/30");

    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = 0;
    const std::wstring wide = plat::utf8ToWide(path);
    if (!zqPath_C(wide.c_str()).isFile())
        return;
    // The folder keeps its trailing slash: /opt/app/run splits into /opt/app/ and run.
    const size_t slash = wide.rfind(L'/');
    const size_t cut = slash == std::wstring::npos ? 0 : slash + 1;
    m_pProgramFolder = dupOrNull(wide.substr(0, cut));
    m_pProgramName = dupOrNull(wide.substr(cut));
}
