/*
 * Core code reaches the GUI through one global pointer: guiServices returns the installed object,
 * or a headless one when there is none. CGuiPost sends work through it and drops the work if its
 * owner has gone by the time it runs. Failures take a common route: runGuarded and
 * reportFailedOpen write to the debug log first and then ask for a message box. spawnDesktopOpen
 * starts xdg-open and leaves the waiting to a detached thread, which itself runs under runGuarded.
 */
#include "GuiServices.h"

#include "DebugLog.h"
#include "LangString.h"

#include "Platform/Utf.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <cwctype>
#include <exception>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
const int kWorkerFailedText = 1890;

std::atomic<guiServices_V*> g_installed{nullptr};

CString utf8Text(const char* text)
{
    return CString(plat::utf8ToWide(text ? text : ""));
}
// The what() of the exception being handled, or `other` for one that has none; only inside a
// catch.
CString currentExceptionWhat(const wchar_t* other = L"unknown exception")
{
    try
    {
        // Rethrowing gets at the exception without its being passed in; with none being handled
        // this ends the program.
        throw;
    }
    catch (const std::exception& e)
    {
        return utf8Text(e.what());
    }
    catch (...)
    {
        return other;
    }
}
} // namespace

guiServices_V& guiServices()
{
    // Built on first use, and once even when threads race, so it can answer before anything is
    // installed.
    static CHeadlessGuiServices headless;
    // Pairs with the release store in setGuiServices: a thread that sees the pointer also sees the
    // object fully built.
    guiServices_V* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : headless;
}

void setGuiServices(guiServices_V* services)
{
    g_installed.store(services, std::memory_order_release);
}

void CGuiPost::operator()(std::function<void()> task) const
{
    // An unset weak pointer and an expired one look alike, so the flag tells work without an
    // owner, which must run, from work whose owner has gone.
    if (!m_bOwned)
    {
        guiServices().callOnGui(std::move(task));
        return;
    }
    // The owner's life is read where the task runs: on the GUI thread, where it also ends.
    guiServices().callOnGui([alive = m_alive, task = std::move(task)] {
        if (alive.lock())
            task();
    });
}

void CHeadlessGuiServices::callOnGui(std::function<void()> task)
{
    task();
}

void CHeadlessGuiServices::messageBox(const CString&, GuiMessageKind_E) {}

bool CHeadlessGuiServices::askYesNo(const CString&)
{
    return false;
}

void CHeadlessGuiServices::progress(const CString&, int) {}

bool CHeadlessGuiServices::openFile(const CString& path)
{
    return spawnDesktopOpen(path);
}

bool CHeadlessGuiServices::openWebAddress(const CString& address)
{
    return isWebAddress(address) && spawnDesktopOpen(address);
}

void CHeadlessGuiServices::postQuit() {}

void CHeadlessGuiServices::debugLog(const CString& text)
{
    writeDebugLog(text);
}

bool isWebAddress(const CString& address)
{
    const std::wstring& t = address.str();
    for (const std::wstring prefix : {L"http://", L"https://"})
    {
        if (t.size() <= prefix.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = static_cast<wchar_t>(std::towlower(t[i])) == prefix[i];
        if (same)
            return true;
    }
    return false;
}

void reportFailedOpen(const CString& target, bool noProgram)
{
    CString format;
    loadLangString(noProgram ? 2102 : 2103, format);
    CString text;
    text.Format(plat::runtimeFormat(format.GetString()), target.GetString());
    guiServices().debugLog(L"[spawnDesktopOpen] cannot open " + target + L"\n");
    guiServices().messageBox(text, kGuiMessageError);
}

bool spawnDesktopOpen(const CString& target)
{
    const std::string arg = plat::wideToUtf8(target.str());
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
    {
        // A fresh machine may lack xdg-utils: the user hears of it instead of nothing opening.
        reportFailedOpen(target, true);
        return false;
    }
    // The child must be waited for or it stays a zombie. pid and target are captured by value
    // because this function may return before the thread is done.
    std::thread([pid, target] {
        runGuarded("spawnDesktopOpen", [pid, &target] {
            int status = 0;
            if (waitpid(pid, &status, 0) != pid)
                return;
            // xdg-open ends with 3 when no program for the target is installed, and a shell says
            // 127 for a program it cannot find.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return;
            // A process ended by a signal has no exit code; -1 reports it as a general failure,
            // not as a missing program.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const bool noProgram = code == 3 || code == 127;
            reportFailedOpen(target, noProgram);
        });
    }).detach();
    return true;
}

void runGuarded(const char* where, const std::function<void()>& body)
{
    // The text is taken inside the catch, while the exception is still being handled, and reported
    // after it.
    CString what;
    try
    {
        body();
        return;
    }
    catch (...)
    {
        what = currentExceptionWhat();
    }
    const CString place = utf8Text(where);
    guiServices().debugLog(L"[" + place + L"] uncaught exception: " + what + L"\n");
    CString text;
    loadLangString(kWorkerFailedText, text);
    guiServices().messageBox(text + L"\n" + place + L": " + what, kGuiMessageError);
}

CString demangledTypeName(const char* name)
{
    int status = 0;
    // The demangler allocates with malloc, so free releases the buffer; a name it cannot read is
    // returned unchanged.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return utf8Text(status == 0 && text ? text.get() : name);
}

CString describeCurrentException()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    CString text = L"type " + (type ? demangledTypeName(type->name()) : CString(L"unknown"));
    // A thrown value that is no std::exception has no what(): throw 5 gives just "type int".
    if (const CString what = currentExceptionWhat(L""); !what.IsEmpty())
        text += L", what() \"" + what + L"\"";
    return text;
}
