#include "support/ProgramWindows.h"

#include "support/Poll.h"
#include "support/Process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace testenv
{
namespace
{
// xdotool waits for the X server, and "--sync" for a window manager's answer that may never
// come: each call is bounded, so a test's own deadline is what ends its wait.
constexpr std::chrono::seconds kCallLimit(10);

// xdotool prints one window id a line.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}
} // namespace

std::string findProgramWindow(int pid, const std::string& title)
{
    const auto r = runProcess(
        {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", title},
        {}, kCallLimit);
    return r.exitCode == 0 ? firstLine(r.output) : std::string();
}

std::string findProgramMenu(int pid)
{
    const auto r = runProcess({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid)},
                              {}, kCallLimit);
    for (size_t at = 0; r.exitCode == 0 && at < r.output.size();)
    {
        const size_t end = std::min(r.output.find('\n', at), r.output.size());
        const std::string id = r.output.substr(at, end - at);
        at = end + 1;
        if (id.empty())
            continue;
        const auto type = runProcess({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}, {}, kCallLimit);
        if (type.exitCode == 0 && type.output.find("_NET_WM_WINDOW_TYPE_POPUP_MENU") != std::string::npos)
            return id;
    }
    return {};
}

bool focusWindow(const std::string& window, std::chrono::milliseconds bound, bool activate)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // No call outlasts the bound by more than a moment.
    const auto limit = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return std::clamp(left, std::chrono::milliseconds(200), std::chrono::milliseconds(kCallLimit));
    };
    return pollUntil(
        [&] {
            if (activate)
                runProcess({"xdotool", "windowactivate", "--sync", window}, {}, limit());
            runProcess({"xdotool", "windowfocus", "--sync", window}, {}, limit());
            const auto r = runProcess({"xdotool", "getwindowfocus"}, {}, limit());
            return r.exitCode == 0 && firstLine(r.output) == window;
        },
        bound);
}

namespace
{
bool holdsFocus(const std::string& window)
{
    const auto r = runProcess({"xdotool", "getwindowfocus"}, {}, kCallLimit);
    return r.exitCode == 0 && firstLine(r.output) == window;
}

// Runs `send` for each of `items` while `window` holds the focus.
bool sendInto(const std::string& window, const std::vector<std::string>& items, std::chrono::milliseconds bound,
              const std::function<void(const std::string&)>& send)
{
    for (const std::string& item : items)
    {
        if (!holdsFocus(window) && !focusWindow(window, bound, true))
            return false;
        send(item);
    }
    return true;
}
} // namespace

bool pressKeysInto(const std::string& window, const std::vector<std::string>& keys, std::chrono::milliseconds bound)
{
    return sendInto(window, keys, bound, [](const std::string& key) {
        runProcess({"xdotool", "key", "--clearmodifiers", key}, {}, kCallLimit);
    });
}

bool typeTextInto(const std::string& window, const std::string& text, std::chrono::milliseconds bound)
{
    // One character at a time, however many bytes its UTF-8 takes.
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        characters.push_back(text.substr(at, end - at));
        at = end;
    }
    return sendInto(window, characters, bound, [](const std::string& character) {
        runProcess({"xdotool", "type", "--", character}, {}, kCallLimit);
    });
}

bool readWindowProperty(const std::string& window, const std::string& name, std::string* value)
{
    value->clear();
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display || window.empty())
        return false;
    Display* d = display.get();
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A window that has gone meanwhile is an X error: it reads as no property.
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool read = XGetWindowProperty(d, static_cast<Window>(std::stoul(window)), XInternAtom(d, name.c_str(), False),
                                         0, 1 << 20, False, AnyPropertyType, &type, &format, &items, &after,
                                         &data) == Success;
    XSync(d, False);
    XSetErrorHandler(before);
    const bool there = read && data && type != None && format == 8;
    if (there)
        value->assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return there;
}

bool readPrimarySelection(std::string* text, std::chrono::milliseconds bound)
{
    text->clear();
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    Display* d = display.get();
    const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "LAPMIRA_TEST_SELECTION", False);
    XConvertSelection(d, XA_PRIMARY, utf8, property, requestor, CurrentTime);
    XFlush(d);
    // The holder answers with a SelectionNotify once its event loop takes the request; with no
    // holder the server answers at once, naming no property.
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != requestor)
                continue;
            if (event.xselection.property == None)
                return true;
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data)
            {
                if (format == 8)
                    text->assign(reinterpret_cast<const char*>(data), items);
                XFree(data);
            }
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}
} // namespace testenv
